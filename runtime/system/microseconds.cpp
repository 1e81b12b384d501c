// The microsecond clock: the time of day in microseconds, modulo 2^32.
#include <fbrt/intrinsics.h>

#include "platform/clock.h"

extern "C" std::int32_t intr82() {
  const fbrt::clock::TimeOfDay t = fbrt::clock::now();
  const auto us =
      static_cast<std::uint32_t>(t.seconds) * 1000000u + static_cast<std::uint32_t>(t.microseconds);
  return static_cast<std::int32_t>(us);
}
