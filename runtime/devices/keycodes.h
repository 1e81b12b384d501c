// The extended key codes of the keyboard device and the escape sequences of
// the Linux text console that produce them.
#pragma once

#include <array>
#include <cstdint>

namespace fbrt {

// Slot i holds the bytes that follow ESC for key code i + 16, in arrival
// order with each new byte shifted in at the low end ("[A" is 0x5B41). An
// empty slot (0) means the code has no sequence.
inline constexpr int kFirstKeyCode = 16;
extern const std::array<std::uint32_t, 76> scntbl;

// The key code whose sequence is `after_esc`, or 0 when there is none.
std::int32_t keycode(std::uint32_t after_esc);

}  // namespace fbrt
