/*
 * Turns integers into characters sent one by one through chout, so they reach whatever device
 * nowdev names; intr11 and intr27 set it first.
 */
#include "devices/numout.h"

#include <fbrt/intrinsics.h>

#include "core/arith.h"
#include "core/dseg.h"
#include "devices/dispatch.h"

namespace fbrt {

void numout(std::uint32_t value) {
  const UQuot q = udiv(value, 10);
  // The recursion prints the higher digits first: 305 goes through 30 and 3. Zero still prints one
  // digit.
  if (q.quotient != 0) numout(q.quotient);
  chout(static_cast<std::int32_t>('0' + q.remainder));
}

void intout(std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  if (value < 0) {
    chout('-');
    // Negating as unsigned keeps -2147483648 in range, as 2147483648.
    u = 0u - u;
  }
  numout(u);
}

namespace {
void hex1out(std::uint32_t n) {
  n &= 15u;
  chout(static_cast<std::int32_t>(n < 10 ? '0' + n : 'A' + (n - 10)));
}
void hex2out(std::uint32_t v) {
  hex1out(v >> 4);
  hex1out(v);
}
void hex4out(std::uint32_t v) {
  hex2out(v >> 8);
  hex2out(v);
}
}  // namespace

void hex8out(std::uint32_t value) {
  hex4out(value >> 16);
  hex4out(value);
}

}  // namespace fbrt

extern "C" {

void intr11(std::int32_t device, std::int32_t value) {
  fbrt::dseg.nowdev = device;
  fbrt::intout(value);
}

void intr27(std::int32_t device, std::int32_t value) {
  fbrt::dseg.nowdev = device;
  fbrt::hex8out(static_cast<std::uint32_t>(value));
}

}  // extern "C"
