// Conversions between integers and reals, and the functions of the C
// mathematics library, whose results are passed on unchanged.
#include <fbrt/intrinsics.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/errors.h"
#include "real/real.h"

namespace {

constexpr int kFixFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// Round to nearest, ties to even, saturating like a hardware conversion and
// raising the invalid-operation flag where the value does not fit or is not a
// number. nearbyint follows the rounding mode, which the library never changes.
std::int32_t fix(double x) {
  constexpr double kAbove = 2147483648.0;
  constexpr double kBelow = -2147483648.0;
  const double r = std::nearbyint(x);
  if (std::isnan(r)) {
    std::feraiseexcept(FE_INVALID);
    return 0;
  }
  if (r >= kAbove) {
    std::feraiseexcept(FE_INVALID);
    return std::numeric_limits<std::int32_t>::max();
  }
  if (r < kBelow) {
    std::feraiseexcept(FE_INVALID);
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(r);
}

}  // namespace

extern "C" {

double intr49(std::int32_t i) { return static_cast<double>(i); }

std::int32_t intr50(double x) {
  std::feclearexcept(kFixFlags);
  const std::int32_t result = fix(x);
  if (std::fetestexcept(kFixFlags) != 0) fbrt::error(fbrt::err::fix_overflow);
  return result;
}

double intr51(double x) { return std::fabs(x); }

double intr53(double x) {
  const double r = std::sqrt(x);
  if (std::isnan(r)) fbrt::error(fbrt::err::sqrt_negative);
  return r;
}

double intr54(double x) { return std::log(x); }
double intr55(double x) { return std::exp(x); }
double intr56(double x) { return std::sin(x); }
double intr57(double y, double x) { return std::atan2(y, x); }
double intr58(double a, double b) { return std::fmod(a, b); }
double intr59(double x) { return std::log10(x); }
double intr60(double x) { return std::cos(x); }
double intr61(double x) { return std::tan(x); }
double intr62(double x) { return std::asin(x); }
double intr63(double x) { return std::acos(x); }

}  // extern "C"
