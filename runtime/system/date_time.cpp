// The date/time record: one reading of the time of day, in local time.
#include <fbrt/intrinsics.h>

#include <ctime>

#include "core/dseg.h"
#include "platform/clock.h"

extern "C" fbrt::Addr intr95() {
  using fbrt::dseg;
  // A single reading feeds both time_t and dtime, so the two agree.
  const fbrt::clock::TimeOfDay now = fbrt::clock::now();
  dseg.time_t[0] = static_cast<std::int32_t>(now.seconds);
  dseg.time_t[1] = now.microseconds;
  std::tm t{};
  fbrt::clock::local_time(now.seconds, t);
  std::uint8_t* d = dseg.dtime;
  // Years since 1900, cut to a byte: 2024 is stored as 124.
  d[0] = static_cast<std::uint8_t>(t.tm_year);
  // tm_mon counts from 0, so January is stored as 1.
  d[1] = static_cast<std::uint8_t>(t.tm_mon + 1);
  d[2] = static_cast<std::uint8_t>(t.tm_mday);
  d[3] = static_cast<std::uint8_t>(t.tm_hour);
  d[4] = static_cast<std::uint8_t>(t.tm_min);
  d[5] = static_cast<std::uint8_t>(t.tm_sec);
  // Hundredths of a second, rounded down: 987654 microseconds give 98.
  d[6] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(now.microseconds) / 10000u);
  d[7] = static_cast<std::uint8_t>(t.tm_wday);
  return fbrt::addr(dseg.dtime);
}
