// Tones for the library's own use (the console's bell).
#pragma once

#include <cstdint>

namespace fbrt {

// A square wave of `duration` clock ticks and `period` through the default
// playback device; volume 0 only waits that long. Returns the device's
// result.
std::int32_t tone(std::int32_t volume, std::int32_t duration, std::int32_t period);

}  // namespace fbrt
