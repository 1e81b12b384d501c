// The busy delay, measured by the microsecond clock.
#include <fbrt/intrinsics.h>

#include "core/wrap.h"
#include "system/timing.h"

namespace fbrt {

std::int32_t delay_us(std::int32_t us) {
  const std::int32_t start = microseconds();
  for (;;) {
    // The difference modulo 2^32 survives a wrap of the clock.
    const std::int32_t elapsed = wrap_sub(microseconds(), start);
    if (elapsed >= us) return elapsed;
  }
}

}  // namespace fbrt

extern "C" std::int32_t intr94(std::int32_t microseconds) { return fbrt::delay_us(microseconds); }
