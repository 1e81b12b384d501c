// One line of text put together where only async-signal-safe calls may run
// (a fatal signal's handler, a device request): no C library formatting, no
// allocation, no locks. What does not fit is cut off. notes::say writes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbrt {

class SignalLine {
 public:
  SignalLine& add(const char* s) {
    while (*s && used_ < sizeof text_) text_[used_++] = *s++;
    return *this;
  }

  SignalLine& add_decimal(std::uint64_t v) {
    char digits[20];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    return add_digits(digits, n);
  }

  // "0x" and at least `min_digits` lower-case digits.
  SignalLine& add_hex(std::uint64_t v, int min_digits = 1) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0 || n < min_digits);
    add("0x");
    return add_digits(digits, n);
  }

  // The text put together so far, for notes::say, which writes it.
  const char* data() const { return text_; }
  std::size_t size() const { return used_; }

 private:
  // The digits come least significant first.
  SignalLine& add_digits(const char* digits, int n) {
    while (n > 0 && used_ < sizeof text_) text_[used_++] = digits[--n];
    return *this;
  }

  char text_[512] = {};
  std::size_t used_ = 0;
};

}  // namespace fbrt
