// The mouse and its pointer, for the library's own use.
#pragma once

#include <fbrt/memory.h>

#include <cstdint>

namespace fbrt {

// Opens the mouse device again and centres the position on the screen; false
// when there is no mouse.
bool open_mouse();

// Reads the mouse and returns the address of the mouse record (x, screen
// row, buttons).
Addr read_mouse();

// Shows the pointer (a non-zero flag, kept in mouseptron) or hides it,
// putting back the pixels under it.
void set_pointer_shown(std::int32_t flag);
inline void hide_pointer() { set_pointer_shown(0); }

}  // namespace fbrt
