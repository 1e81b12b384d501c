// Reading the terminal's standard input: single bytes, escape sequences of
// special keys, and the key-waiting test. The keyboard device (1) is built on
// these and the console device (0) on the keyboard device.
#pragma once

#include <fbrt/names.h>

#include <cstdint>

namespace fbrt {

// The library's names for the characters of the public list.
inline constexpr std::int32_t ESC = ch::escape;
inline constexpr std::int32_t CR = ch::enter;
inline constexpr std::int32_t LF = ch::line_feed;
inline constexpr std::int32_t BEL = ch::bell;
inline constexpr std::int32_t BS = ch::backspace;
inline constexpr std::int32_t TAB = ch::tab;
inline constexpr std::int32_t CTRL_C = ch::ctrl_c;
inline constexpr std::int32_t DEL = 127;  // what the Delete key sends; read as BS

// One read request for one byte; the byte, or 0 when it delivered nothing.
// A byte held back by getscan is delivered first, without a request.
std::int32_t readstd();

// Whether the last readstd delivered nothing: standard input is at its end
// (a closed pipe, a hung-up terminal) or the read failed.
bool stdin_ended();

// One byte as a key: readstd, with the Delete key's 127 read as backspace.
// Every reader of keys takes its bytes from here.
std::int32_t read_key_byte();

// Reads the bytes of the sequence after an ESC, as many as are waiting up
// to its end (keycodes.h), and returns its key code, or 0 for a sequence
// that is not in the table. What waits behind it is the next key's: a byte
// read that ended the sequence without belonging to it is held for the next
// read (readstd delivers it first).
std::int32_t getscan();

// A key code waiting for delivery, or bytes waiting on standard input (a
// held byte among them).
bool key_waiting();

}  // namespace fbrt
