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

// The bytes that follow an ESC, taken one at a time up to the end of the
// key's sequence, where the Linux console ends its sequences: Alt with a
// key is ESC and that one byte; the other keys send ESC "[", parameter
// bytes and one final byte ("[A", "[17~"), or ESC "[[" and one more byte
// (F1 to F5). A byte that cannot stand at its place in a sequence (a
// control character: the ESC of the next key, Enter) ends the sequence
// without belonging to it.
class EscapeSequence {
 public:
  // Takes `c` when it is the sequence's next byte; returns whether it did.
  bool take(std::uint8_t c);
  // Whether the sequence's last byte has been taken or refused.
  bool ended() const { return ended_; }
  // The key code of the bytes taken, or 0 when they are no key of the table.
  std::int32_t code() const;

 private:
  std::uint32_t bytes_ = 0;  // the last four, shifted in at the low end
  int length_ = 0;
  bool function_key_ = false;  // "[[": one more byte ends it
  bool ended_ = false;
};

}  // namespace fbrt
