#include "faked_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace clocktest {

namespace {

fbrt::clock::TimeOfDay held;

fbrt::clock::TimeOfDay held_time() { return held; }

void set_zone(const char* tz) {
  if (tz) {
    setenv("TZ", tz, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace

FixedTime::FixedTime(const char* when, const char* tz) {
  const char* old = std::getenv("TZ");
  had_tz_ = old != nullptr;
  if (old) old_tz_ = old;
  set_zone(tz);
  set(when);
  fbrt::clock::use_source(held_time);
}

FixedTime::~FixedTime() {
  fbrt::clock::use_source(nullptr);
  set_zone(had_tz_ ? old_tz_.c_str() : nullptr);
}

// mktime reads the local time in the zone set; for second 60 it takes the
// second after 59, which a zone that counts leap seconds shows as 60.
void FixedTime::set(const char* when) {
  std::tm t{};
  double second = 0;
  const int fields = std::sscanf(when, "%d-%d-%d %d:%d:%lf", &t.tm_year, &t.tm_mon, &t.tm_mday,
                                 &t.tm_hour, &t.tm_min, &second);
  ASSERT_EQ(fields, 6) << when;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_sec = static_cast<int>(second);
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  ASSERT_NE(seconds, static_cast<std::time_t>(-1)) << when;
  held.seconds = seconds;
  held.microseconds = static_cast<std::int32_t>((second - static_cast<int>(second)) * 1e6 + 0.5);
}

}  // namespace clocktest
