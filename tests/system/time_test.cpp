// The microsecond clock, the busy delay and the date/time record, in-process.
// Fixed dates and clock wraps need a faked time of day: tests/process/clock_test.cpp.
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"

namespace {

std::uint32_t clock_of(const timeval& tv) {
  return static_cast<std::uint32_t>(tv.tv_sec) * 1000000u + static_cast<std::uint32_t>(tv.tv_usec);
}

TEST(Time, MicrosecondClockIsTheTimeOfDayModulo2To32) {
  timeval before{}, after{};
  gettimeofday(&before, nullptr);
  const auto value = static_cast<std::uint32_t>(intr82());
  gettimeofday(&after, nullptr);
  // Modulo 2^32, the reading lies between the two times of day around it.
  EXPECT_LE(value - clock_of(before), clock_of(after) - clock_of(before));
}

TEST(Time, DelayOfNothingOrLessReturnsAtOnceWithTheElapsedTime) {
  for (std::int32_t request : {0, -1, -1000000, INT32_MIN}) {
    EXPECT_GE(intr94(request), 0) << request;
  }
}

TEST(Time, DelayLastsAtLeastTheRequestAndSaysSo) {
  for (std::int32_t request : {1, 1000, 20000}) {
    timespec a{}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    const std::int32_t elapsed = intr94(request);
    clock_gettime(CLOCK_MONOTONIC, &b);
    const long long real_us = (b.tv_sec - a.tv_sec) * 1000000LL + (b.tv_nsec - a.tv_nsec) / 1000;
    EXPECT_GE(elapsed, request);
    EXPECT_GE(real_us + 1, request);  // the monotonic clock may round down a microsecond
  }
}

// Every reading must fill time_t and all eight bytes from one time of day: read
// across at least one change of second and check each record against the
// conversion of its own time_t.
TEST(Time, OneReadingFillsTimeAndRecord) {
  const char* old_tz = std::getenv("TZ");
  setenv("TZ", "XYZ-05:30", 1);  // a zone with half hours shows the conversion is local
  tzset();
  int seconds_seen = 0;
  std::int32_t last = -1;
  while (seconds_seen < 2) {
    const fbrt::Addr p = intr95();
    ASSERT_EQ(p, fbrt::addr(fbrt::dseg.dtime));
    const std::time_t s = fbrt::dseg.time_t[0];
    const std::int32_t us = fbrt::dseg.time_t[1];
    ASSERT_GE(us, 0);
    ASSERT_LE(us, 999999);
    std::tm t{};
    localtime_r(&s, &t);
    const std::uint8_t* d = fbrt::ptr<std::uint8_t>(p);
    const int expected[8] = {t.tm_year & 255, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                             t.tm_min,        t.tm_sec,     us / 10000, t.tm_wday};
    for (int i = 0; i < 8; ++i) ASSERT_EQ(d[i], expected[i]) << "byte " << i;
    if (fbrt::dseg.time_t[0] != last) ++seconds_seen, last = fbrt::dseg.time_t[0];
  }
  if (old_tz) setenv("TZ", old_tz, 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
