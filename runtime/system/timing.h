// The microsecond clock and the busy delay, for the library's own use.
#pragma once

#include <cstdint>

namespace fbrt {

// The time of day in microseconds, modulo 2^32.
std::int32_t microseconds();

// Waits until `us` microseconds have passed on that clock; returns the time
// that passed.
std::int32_t delay_us(std::int32_t us);

}  // namespace fbrt
