// The terminal cursor, for the library's own use.
#pragma once

#include <cstdint>

namespace fbrt {

// Shows or hides the terminal's cursor; returns the sequence's last byte,
// 104 ('h') for shown, 108 ('l') for hidden.
std::int32_t set_cursor_shown(bool shown);
inline std::int32_t show_cursor() { return set_cursor_shown(true); }
inline std::int32_t hide_cursor() { return set_cursor_shown(false); }

}  // namespace fbrt
