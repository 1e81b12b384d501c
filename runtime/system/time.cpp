// The busy delay and the date/time record.
#include <sys/time.h>

#include <ctime>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"

namespace {

// The C library's reentrant conversion reads the time zone only once per
// process, while its plain one looks at TZ and the zone file (a stat) on
// every call, which costs more than the clock's whole time reading. Asking
// for the zone again whenever the second changes keeps the conversion cheap
// and still shows a change of zone within a second.
std::time_t zone_checked = -1;

void refresh_zone(std::time_t now) {
  if (now == zone_checked) return;
  zone_checked = now;
  tzset();
}

}  // namespace

extern "C" {

std::int32_t intr94(std::int32_t microseconds) {
  const std::int32_t start = intr82();
  for (;;) {
    // The difference modulo 2^32 survives a wrap of the clock.
    const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(intr82()) -
                                                   static_cast<std::uint32_t>(start));
    if (elapsed >= microseconds) return elapsed;
  }
}

fbrt::Addr intr95() {
  using fbrt::dseg;
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  dseg.time_t[0] = static_cast<std::int32_t>(tv.tv_sec);
  dseg.time_t[1] = static_cast<std::int32_t>(tv.tv_usec);
  const std::time_t seconds = tv.tv_sec;
  refresh_zone(seconds);
  struct tm t {};
  localtime_r(&seconds, &t);
  std::uint8_t* d = dseg.dtime;
  d[0] = static_cast<std::uint8_t>(t.tm_year);
  d[1] = static_cast<std::uint8_t>(t.tm_mon + 1);
  d[2] = static_cast<std::uint8_t>(t.tm_mday);
  d[3] = static_cast<std::uint8_t>(t.tm_hour);
  d[4] = static_cast<std::uint8_t>(t.tm_min);
  d[5] = static_cast<std::uint8_t>(t.tm_sec);
  d[6] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(tv.tv_usec) / 10000u);
  d[7] = static_cast<std::uint8_t>(t.tm_wday);
  return fbrt::addr(dseg.dtime);
}

}  // extern "C"
