// The mouse, for the library's own use.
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

}  // namespace fbrt
