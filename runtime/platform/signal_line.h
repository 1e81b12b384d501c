// One line of text put together and written where only async-signal-safe
// calls may run (a fatal signal's handler): no C library formatting, no
// allocation, no locks. What does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/descriptors.h"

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

  // With as many write requests as it takes; false when one fails.
  bool write_to(int fd) const { return descriptors::write_all(fd, text_, used_); }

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
