// Reading the terminal's standard input: single bytes, escape sequences of
// special keys, and the key-waiting test. The keyboard device (1) is built on
// these and the console device (0) on the keyboard device.
#pragma once

#include <cstdint>

#include <fbrt/names.h>

namespace fbrt {

inline constexpr std::int32_t ESC = 27;
inline constexpr std::int32_t CR = 13;
inline constexpr std::int32_t LF = 10;
inline constexpr std::int32_t BEL = 7;
inline constexpr std::int32_t BS = 8;
inline constexpr std::int32_t TAB = 9;
inline constexpr std::int32_t DEL = 127;
inline constexpr std::int32_t CTRL_C = 3;

// One read request for one byte; the byte, or 0 when it delivered nothing.
std::int32_t readstd();

// Whether the last readstd delivered nothing: standard input is at its end
// (a closed pipe, a hung-up terminal) or the read failed.
bool stdin_ended();

// Consumes every byte waiting after an ESC and returns the key code of the
// last four, or 0 for a sequence that is not in the table.
std::int32_t getscan();

// A key code waiting for delivery, or bytes waiting on standard input.
bool key_waiting();

}  // namespace fbrt
