// The microsecond clock, the busy delay and the date/time record, in-process:
// on the system's time of day, and on clock sources that move exactly as the
// test says. Whole processes under a faked time: tests/process/clock_test.cpp.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "core/dseg.h"
#include "platform/clock.h"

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

// A time of day that moves by `step` microseconds at every reading, and
// jumps by `jump` microseconds at reading number `jump_at` (the system clock
// set back or forward).
struct SteppingClock {
  static inline std::int64_t us = 0;
  static inline std::int64_t step = 0;
  static inline std::int64_t jump = 0;
  static inline int jump_at = -1;
  static inline int readings = 0;

  SteppingClock(std::int64_t start_us, std::int64_t step_us, std::int64_t jump_us = 0,
                int at = -1) {
    us = start_us;
    step = step_us;
    jump = jump_us;
    jump_at = at;
    readings = 0;
    fbrt::clock::use_source(next);
  }
  ~SteppingClock() { fbrt::clock::use_source(nullptr); }
  static fbrt::clock::TimeOfDay next() {
    if (readings++ == jump_at) us += jump;
    const fbrt::clock::TimeOfDay t{us / 1000000, static_cast<std::int32_t>(us % 1000000)};
    us += step;
    return t;
  }
};

TEST(Time, ADelayAcrossTheWrapOfTheMicrosecondClockLastsItsTime) {
  // 1700048987.4 s is 88 ms before the microsecond clock passes 2^31 - 1.
  const SteppingClock clock(1700048987400000, 7);
  const std::int32_t before = intr82();
  const std::int32_t elapsed = intr94(200000);
  const std::int32_t after = intr82();
  EXPECT_EQ(before, 2147395392);  // 1700048987400000 modulo 2^32
  EXPECT_LT(after, 0);            // the clock wrapped meanwhile
  // The first reading at least 200000 us after the delay's own first one.
  EXPECT_EQ(elapsed, 200004);
  EXPECT_EQ(static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before),
            7u + 200004u + 7u);
}

// Set back, the clock must first catch up; set forward, the wait ends early.
TEST(Time, ADelayFollowsTheClockWhenItIsSet) {
  const struct {
    std::int64_t jump;
    std::int32_t elapsed;
    int readings;
  } cases[] = {
      {-1000000, 1000, 100101},  // 1 s back at the third reading: a second more of readings
      {10000000, 10000020, 3},   // 10 s forward there: that reading ends it
  };
  for (const auto& c : cases) {
    const SteppingClock clock(5000000, 10, c.jump, 2);
    EXPECT_EQ(intr94(1000), c.elapsed) << c.jump;
    EXPECT_EQ(SteppingClock::readings, c.readings) << c.jump;
  }
}

// Every reading must fill time_t and all eight bytes from one time of day: read
// across at least one change of second and check each record against the
// conversion of its own time_t. The clock crosses the second in a few
// hundred readings, each 7 microseconds after the one before, so a record
// made from two readings would show it.
TEST(Time, OneReadingFillsTimeAndRecord) {
  const char* old_tz = std::getenv("TZ");
  setenv("TZ", "XYZ-05:30", 1);  // a zone with half hours shows the conversion is local
  tzset();
  const SteppingClock clock(1735689599998000, 7);  // 2 ms before 2025-01-01 00:00:00 UTC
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
    const int expected[8] = {t.tm_year & 255, t.tm_mon + 1, t.tm_mday,  t.tm_hour,
                             t.tm_min,        t.tm_sec,     us / 10000, t.tm_wday};
    for (int i = 0; i < 8; ++i) ASSERT_EQ(d[i], expected[i]) << "byte " << i;
    if (fbrt::dseg.time_t[0] != last) ++seconds_seen, last = fbrt::dseg.time_t[0];
  }
  if (old_tz)
    setenv("TZ", old_tz, 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
