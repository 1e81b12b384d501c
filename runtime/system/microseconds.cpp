// The microsecond clock: the time of day in microseconds, modulo 2^32.
#include <fbrt/intrinsics.h>

#include "platform/clock.h"
#include "system/timing.h"

namespace fbrt {

std::int32_t microseconds() {
  return static_cast<std::int32_t>(clock::microseconds_mod32(clock::now()));
}

}  // namespace fbrt

extern "C" std::int32_t intr82() { return fbrt::microseconds(); }
