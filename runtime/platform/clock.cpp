#include "platform/clock.h"

#include <sys/time.h>

namespace fbrt::clock {

namespace {

Source source = nullptr;

// The C library's reentrant conversion reads the time zone only once per
// process, while its plain one looks at TZ and the zone file (a stat) on
// every call, which costs more than the clock's whole time reading.
std::time_t zone_checked = -1;

}  // namespace

TimeOfDay now() {
  if (source) return source();
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  return {tv.tv_sec, static_cast<std::int32_t>(tv.tv_usec)};
}

void use_source(Source s) { source = s; }

void local_time(std::int64_t seconds, std::tm& t) {
  const auto s = static_cast<std::time_t>(seconds);
  if (s != zone_checked) {
    zone_checked = s;
    tzset();
  }
  localtime_r(&s, &t);
}

}  // namespace fbrt::clock
