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

// How many bytes are waiting to be read on standard input (FIONREAD, 0x541B).
// A failing request leaves the count at 0.
std::int32_t bytes_waiting();

// TIOCLINUX (0x541C) with the word as its argument: the first byte holds the
// subcode on entry (6 asks for the shift state) and the answer on return. A
// failing request, as on anything but a Linux virtual console, leaves the
// word unchanged.
void linux_console_request(std::int32_t& word);

// KDGKBLED (0x4B64): the console writes the keyboard lock flags into the
// word's first byte. A failing request leaves the word unchanged.
void keyboard_lock_flags(std::int32_t& word);

// TIOCSTI (0x5412): queues the byte on standard input as if it had been typed.
// Newer kernels refuse it to unprivileged users; a failure is ignored.
void insert_input(std::uint8_t c);

}  // namespace fbrt::terminal
