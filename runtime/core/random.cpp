// Park and Miller's minimal standard generator with multiplier 48271, stepped
// with Schrage's method so that no product exceeds 32 bits.
#include "core/random.h"

#include <fbrt/intrinsics.h>

#include "core/arith.h"
#include "core/dseg.h"
#include "core/wrap.h"
#include "platform/clock.h"

namespace fbrt {

namespace {
constexpr std::int32_t kDefaultSeed = 33049;
constexpr std::int32_t kMultiplier = 48271;
constexpr std::int32_t kModulus = 2147483647;
constexpr std::int32_t kQuotient = 44488;  // kModulus / kMultiplier
constexpr std::int32_t kRemainder = 3399;  // kModulus % kMultiplier
constexpr std::int32_t kZeroSeed = 0x40000000;
}  // namespace

void ranint() {
  auto v = clock::microseconds_mod32(clock::now());
  v = (v | 4u) & 0x7FFFFFFFu;
  dseg.seed = static_cast<std::int32_t>(v);
}

}  // namespace fbrt

extern "C" {

std::int32_t intr1(std::int32_t n) {
  using namespace fbrt;
  if (n == 0) {
    dseg.seed = kDefaultSeed;
    return 0;
  }
  if (n < 0) {
    n = wrap_neg(n);
    ranint();
  }
  // Truncating division on the seed, as the generator's definition asks; the
  // remainder of this step must not disturb remain.
  const std::int32_t q = dseg.seed / kQuotient;
  const std::int32_t r = dseg.seed % kQuotient;
  std::int32_t t = wrap_sub(wrap_mul(kMultiplier, r), wrap_mul(kRemainder, q));
  if (t < 0) t = wrap_add(t, kModulus);
  dseg.seed = t;
  sdiv(dseg.seed, n);
  return dseg.remain;
}

void intr79(std::int32_t s) { fbrt::dseg.seed = s == 0 ? fbrt::kZeroSeed : s; }

}  // extern "C"
