// The busy delay, measured by the microsecond clock.
#include <fbrt/intrinsics.h>

extern "C" std::int32_t intr94(std::int32_t microseconds) {
  const std::int32_t start = intr82();
  for (;;) {
    // The difference modulo 2^32 survives a wrap of the clock.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(intr82()) -
                                                   static_cast<std::uint32_t>(start));
    if (elapsed >= microseconds) return elapsed;
  }
}
