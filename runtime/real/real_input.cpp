// Reading a real written in decimal from the current device.
#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include <cmath>
#include <cstdint>

#include "core/dseg.h"
#include "core/wrap.h"
#include "devices/dispatch.h"
#include "real/real.h"

namespace fbrt {

namespace {

struct Digit {
  std::int32_t c = 0;
  bool digit = false;
};

// The next character that is not an underscore, so that digits may be grouped.
Digit getdig() {
  std::int32_t c = chin_number();
  while (c == '_') c = chin_number();
  return {c, c >= '0' && c <= '9'};
}

// Multiply first, then add: the order fixes the rounding of every step.
double addin(double v, std::int32_t c) { return v * f10_0 + static_cast<double>(c - '0'); }

std::int32_t exponent(Digit d) {
  bool negative = false;
  while (!d.digit) {
    if (d.c == end_of_data) return 0;
    if (d.c == '-') negative = !negative;
    d = getdig();
  }
  // Exponent digits wrap as a 32-bit integer would.
  std::int32_t x = 0;
  for (; d.digit; d = getdig()) x = wrap_add(wrap_mul(x, 10), d.c - '0');
  return negative ? wrap_neg(x) : x;
}

// One multiplication or division at a time, as the digits were taken. Once v
// is zero or infinite further steps cannot change it, so they are left out.
double scale(double v, std::int32_t a) {
  const auto settled = [](double x) { return x == f0_0 || std::isinf(x); };
  for (std::int64_t i = a; i > 0 && !settled(v); --i) v = v * f10_0;
  for (std::int64_t i = a; i < 0 && !settled(v); ++i) v = v / f10_0;
  return v;
}

}  // namespace

double flin() {
  double v = f0_0;
  std::int32_t a = 0;
  bool negative = false;

  Digit d = getdig();
  while (!d.digit && d.c != '.') {
    if (d.c == end_of_data) return f0_0;
    if (d.c == '-') negative = !negative;
    d = getdig();
  }
  for (; d.digit; d = getdig()) v = addin(v, d.c);
  if (d.c == '.') {
    for (d = getdig(); d.digit; d = getdig()) {
      v = addin(v, d.c);
      a = wrap_add(a, -1);
    }
  }
  if (d.c == 'E' || d.c == 'e') a = wrap_add(a, exponent(getdig()));
  v = scale(v, a);
  return negative ? -v : v;
}

}  // namespace fbrt

extern "C" {

double intr47(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  return fbrt::flin();
}

}  // extern "C"
