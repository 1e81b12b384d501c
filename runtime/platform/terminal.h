// The terminal on descriptors 0 (input) and 1 (output). The only code that
// issues termios requests and terminal ioctls.
#pragma once

#include <cstdint>

namespace fbrt::terminal {

// Copies the settings of standard input into the save area (TCGETS). Failure
// (standard input is not a terminal) leaves the save area empty.
void save_settings();

// Writes the save area back with TCSETSF: pending output is sent and unread
// input thrown away. Does nothing unless raw mode is set (nothing saved, or
// the terminal already given back, for example to the shell while the
// process is stopped or in the background). Async-signal-safe.
void restore_settings();

// Raw mode: no line discipline, echo or signal keys, no CR-to-LF translation;
// output post-processing kept (OPOST|ONLCR); reads wait for one byte.
// Async-signal-safe.
void setraw();

// Whether raw mode is set now (setraw succeeded and restore_settings has not
// run since). Async-signal-safe.
bool raw();

// Whether the process may use the terminal now: its process group is the
// terminal's foreground one, or standard input is no terminal at all, so
// there is nobody to share it with. Async-signal-safe.
bool in_foreground();

// The cursor's visibility as the application last set it, for giving the
// terminal back and taking it again. Async-signal-safe.
void note_cursor_shown(bool shown);
bool cursor_shown();

// One byte to standard output with one write request; the result is ignored.
void write_byte(std::uint8_t c);

// One read request for one byte from standard input. Returns false when it
// delivered nothing (end of input or failure).
//
// Standard input hung up (the terminal went away) ends the process as the
// hang-up signal does, also when that signal is ignored or never arrived:
// nobody can type at it again. This holds for bytes_waiting too.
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
