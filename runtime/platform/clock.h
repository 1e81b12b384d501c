// The time of day: the system's, or a source that a test sets in-process.
#pragma once

#include <cstdint>
#include <ctime>

namespace fbrt::clock {

struct TimeOfDay {
  std::int64_t seconds = 0;       // since the epoch
  std::int32_t microseconds = 0;  // within the second, 0 to 999999
};

// One reading of the time of day (gettimeofday), or of the source in use.
TimeOfDay now();

// The time of day in microseconds, modulo 2^32: the microsecond clock that
// delays and the random seed read.
inline std::uint32_t microseconds_mod32(const TimeOfDay& t) {
  return static_cast<std::uint32_t>(t.seconds) * 1000000u +
         static_cast<std::uint32_t>(t.microseconds);
}

// Readings come from `source` from now on; nullptr goes back to the system's
// time of day. Tests use it for fixed dates and times, and for clocks that
// move by exactly as much as they say.
using Source = TimeOfDay (*)();
void use_source(Source source);

// The local calendar time of `seconds` (localtime_r), in the time zone the
// settings name (TZ) when it is asked for: the zone is looked up again
// whenever the second changes, so that a change shows within a second while
// a reading costs no more than the conversion itself.
void local_time(std::int64_t seconds, std::tm& t);

}  // namespace fbrt::clock
