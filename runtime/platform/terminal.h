// The terminal on descriptors 0 (input) and 1 (output). The only code that
// issues termios requests and terminal ioctls.
#pragma once

#include <cstdint>

namespace fbrt::terminal {

// Copies the settings of standard input into the save area (TCGETS). Failure
// (standard input is not a terminal) leaves the save area empty.
void save_settings();

// Writes the save area back with TCSETSF: pending output is sent and unread
// input thrown away. Does nothing when nothing was saved. Async-signal-safe.
void restore_settings();

// Raw mode: no line discipline, echo or signal keys, no CR-to-LF translation;
// output post-processing kept (OPOST|ONLCR); reads wait for one byte.
void setraw();

// One byte to standard output with one write request; the result is ignored.
void write_byte(std::uint8_t c);

// One read request for one byte from standard input. Returns false when it
// delivered nothing (end of input or failure).
bool read_byte(std::uint8_t& c);

}  // namespace fbrt::terminal
