// The mouse pointer: an arrow drawn through the point operations, with the
// pixels under it saved so that it can move over a picture.
#pragma once

#include <cstdint>

namespace fbrt {

// Shows the pointer (a non-zero flag, kept in mouseptron) at the mouse's
// position, or hides it, putting back the pixels under it.
void set_pointer_shown(std::int32_t flag);
inline void hide_pointer() { set_pointer_shown(0); }

// A shown pointer moves to column x of screen row `row`.
void move_pointer(std::int32_t x, std::int32_t row);

}  // namespace fbrt
