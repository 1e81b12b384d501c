// Reading integers as text from any device: signed decimal and hexadecimal.
// Both read through chin, so push-back and the end of data work as on every
// device.
#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include "core/dseg.h"
#include "devices/dispatch.h"

namespace {

std::int32_t next() { return fbrt::chin_number(); }

std::int32_t next_skipping_underscores() {
  std::int32_t c = next();
  while (c == '_') c = next();
  return c;
}

bool is_digit(std::int32_t c) { return c >= '0' && c <= '9'; }

// The value of a hex digit, or -1.
std::int32_t hex_value(std::int32_t c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" {

// A "-" counts as a sign only as the first character of a scan; anything that
// is not a digit before the first digit starts the scan afresh. The character
// that ends the number is consumed. Overflow wraps.
std::int32_t intr10(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  for (;;) {
    std::uint32_t value = 0;
    bool negative = false;
    bool digits = false;
    std::int32_t c = next();
    if (c == '-') {
      negative = true;
      c = next_skipping_underscores();
    }
    while (is_digit(c)) {
      digits = true;
      value = value * 10u + static_cast<std::uint32_t>(c - '0');
      c = next_skipping_underscores();
    }
    if (c == fbrt::end_of_data || digits)
      return static_cast<std::int32_t>(negative ? 0u - value : value);
  }
}

// Up to eight digits; the character after the eighth is left unread. There is
// no sign: "-" is skipped like any other character before the digits.
std::int32_t intr26(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  std::uint32_t value = 0;
  for (int left = 8; left > 0;) {
    const std::int32_t c = next_skipping_underscores();
    if (c == fbrt::end_of_data) break;
    const std::int32_t d = hex_value(c);
    if (d < 0) {
      if (left == 8) continue;
      break;
    }
    value = value * 16u + static_cast<std::uint32_t>(d);
    --left;
  }
  return static_cast<std::int32_t>(value);
}

}  // extern "C"
