/*
 * Signed division works on magnitudes through the unsigned routine, then restores the signs and
 * leaves the remainder in the shared run-state record, where intr2 picks it up.
 */
#include "core/arith.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/wrap.h"

namespace fbrt {

UQuot udiv(std::uint32_t dividend, std::uint32_t divisor) {
  if (divisor == 0) {
    error(err::div_by_zero);
    return {0x7FFFFFFFu, 0};
  }
  return {dividend / divisor, dividend % divisor};
}

std::int32_t sdiv(std::int32_t dividend, std::int32_t divisor) {
  const auto ud = static_cast<std::uint32_t>(dividend);
  const auto uv = static_cast<std::uint32_t>(divisor);
  // Unsigned negation keeps -2147483648 defined: its magnitude is 0x80000000, and dividing it by
  // -1 wraps back to -2147483648.
  const std::uint32_t md = dividend < 0 ? 0u - ud : ud;
  const std::uint32_t mv = divisor < 0 ? 0u - uv : uv;
  const UQuot q = udiv(md, mv);
  const std::uint32_t quot = ((dividend < 0) != (divisor < 0)) ? 0u - q.quotient : q.quotient;
  // The remainder takes the dividend's sign: -7 by 2 gives -3 and -1.
  const std::uint32_t rem = dividend < 0 ? 0u - q.remainder : q.remainder;
  dseg.remain = static_cast<std::int32_t>(rem);
  return static_cast<std::int32_t>(quot);
}

}  // namespace fbrt

extern "C" {

std::int32_t sdivx(std::int32_t dividend, std::int32_t divisor) {
  return fbrt::sdiv(dividend, divisor);
}

std::int32_t intr2() { return fbrt::dseg.remain; }

std::int32_t intr0(std::int32_t x) { return x < 0 ? fbrt::wrap_neg(x) : x; }

std::int32_t intr4(std::int32_t x) {
  const auto u = static_cast<std::uint32_t>(x);
  // Swaps the bytes within each 16-bit half: 0x11223344 becomes 0x22114433.
  return static_cast<std::int32_t>(((u & 0x00FF00FFu) << 8) | ((u >> 8) & 0x00FF00FFu));
}

std::int32_t intr5(std::int32_t x) { return static_cast<std::int8_t>(x & 0xFF); }

}  // extern "C"
