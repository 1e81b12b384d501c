// Writing a real in fixed-point, scientific or engineering notation.
#include <fbrt/intrinsics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/dseg.h"
#include "devices/dispatch.h"
#include "devices/numout.h"
#include "real/real.h"

namespace fbrt {

namespace {

// A double carries 15 to 17 significant decimal digits; beyond 15 the digits
// would show the binary representation rather than the number.
constexpr std::int32_t sigfig = 15;

// Entry i is half a unit of the i-th digit after the point.
constexpr std::array<double, 16> rndtbl = {
    0.5,  0.05,  5e-3,  5e-4,  5e-5,  5e-6,  5e-7,  5e-8,
    5e-9, 5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16,
};

constexpr const char* infmsg = "INF";
constexpr const char* nanmsg = "NAN";

enum class Notation { fixed, scientific, engineering };

// The working state of one number being written.
struct Out {
  Notation notation = Notation::fixed;
  double m = 0.0;           // the magnitude, brought below 1 by divten
  std::int32_t e = 0;       // the decimal exponent written after "E"
  std::int32_t k = 0;       // digits before the point
  std::int64_t w = 0;       // field width for the sign and the integer digits
  std::int32_t s = sigfig;  // significant digits still to compute
  bool negative = false;
  bool small = false;  // a "0" stands before the point
};

void fchout(std::int32_t c) { chout(c); }

void fchtext(const char* text) {
  for (; *text != 0; ++text) fchout(static_cast<unsigned char>(*text));
}

// Digits of the format that are written after the point; a negative count
// writes none.
std::int64_t decimals() { return dseg.form2 > 0 ? dseg.form2 : 0; }

void divten(Out& o) {
  o.k = 0;
  while (o.m >= f1_0) {
    o.m = o.m / f10_0;
    ++o.k;
  }
}

void fround(Out& o) {
  // Only sigfig digits are computed, so the last entry, half a unit of the
  // fifteenth digit, is the finest rounding that can show.
  const std::int64_t n = std::min<std::int64_t>(decimals() + o.k, rndtbl.size() - 1);
  o.m = o.m + rndtbl[static_cast<std::size_t>(n)];
  if (o.m < f1_0) return;
  // The rounding carried into a new leading digit.
  o.small = false;
  o.m = o.m / f10_0;
  switch (o.notation) {
    case Notation::fixed:
      ++o.k;
      break;
    case Notation::scientific:
      o.e += 1;
      break;
    case Notation::engineering:
      if (o.k == 3) {
        o.k = 1;
        o.e += 3;
      } else {
        ++o.k;
      }
      break;
  }
}

void digout(Out& o) {
  if (o.s == 0) {
    fchout('0');
    return;
  }
  o.m = o.m * f10_0;
  const double d = std::floor(o.m);
  fchout(d > 9.0 ? '9' : '0' + static_cast<std::int32_t>(d));
  o.m = o.m - d;
  --o.s;
}

void fixpt(Out& o) {
  o.small = o.m < f1_0;
  o.k = 0;
  if (o.m != f0_0) {
    divten(o);
    fround(o);
  }
  std::int64_t p = o.w - o.k;
  if (o.small) --p;
  if (o.negative) --p;
  for (; p > 0; --p) fchout(' ');
  if (o.negative) fchout('-');
  if (o.small) fchout('0');
  for (std::int32_t i = 0; i < o.k; ++i) digout(o);
  const std::int64_t after = decimals();
  if (after == 0) return;
  fchout('.');
  for (std::int64_t i = 0; i < after; ++i) digout(o);
}

// Brings m into [1, step) and counts the exponent, unless m is 0.
void normalise(Out& o, double step, std::int32_t digits) {
  if (o.m == f0_0) return;
  while (o.m < f1_0) {
    o.m = o.m * step;
    o.e -= digits;
  }
  while (o.m >= step) {
    o.m = o.m / step;
    o.e += digits;
  }
}

void expout(std::int32_t e) {
  fchout('E');
  fchout(e >= 0 ? '+' : '-');
  const std::int32_t u = e >= 0 ? e : -e;
  if (u < 10) {
    fchout('0');
    fchout('0');
  } else if (u < 100) {
    fchout('0');
  }
  intout(u);
}

}  // namespace

void flout(double x) {
  if (std::isnan(x)) {
    fchtext(nanmsg);
    return;
  }
  if (std::isinf(x)) {
    if (std::signbit(x)) fchout('-');
    fchtext(infmsg);
    return;
  }
  Out o;
  o.negative = x < f0_0;
  o.m = std::fabs(x);
  if (dseg.form1 > 0) {
    o.notation = Notation::fixed;
    o.w = dseg.form1;
  } else if (dseg.form1 == 0) {
    o.notation = Notation::scientific;
    normalise(o, f10_0, 1);
    o.w = 2;
  } else {
    o.notation = Notation::engineering;
    normalise(o, f1000_0, 3);
    o.w = 4;
  }
  fixpt(o);
  if (o.notation != Notation::fixed) expout(o.e);
}

}  // namespace fbrt

extern "C" {

void intr48(std::int32_t device, double x) {
  fbrt::dseg.nowdev = device;
  fbrt::flout(x);
}

void intr52(std::int32_t before, std::int32_t after) {
  fbrt::dseg.form1 = before;
  fbrt::dseg.form2 = after;
}

}  // extern "C"
