// The terminal cursor, for the library's own use.
#pragma once

#include <cstdint>

namespace fbrt {

// What the terminal is sent to show and to hide its cursor. The signal
// handlers write these as they are: they change the terminal for a while
// without changing what the application asked for.
inline constexpr const char* kShowCursor = "\x1b[?25h";
inline constexpr const char* kHideCursor = "\x1b[?25l";

// Shows or hides the terminal's cursor; returns the sequence's last byte,
// 104 ('h') for shown, 108 ('l') for hidden.
std::int32_t set_cursor_shown(bool shown);
inline std::int32_t show_cursor() { return set_cursor_shown(true); }
inline std::int32_t hide_cursor() { return set_cursor_shown(false); }

}  // namespace fbrt
