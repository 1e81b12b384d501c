// The date/time record follows a change of time zone made while the program
// runs, from the next second on at the latest. The time of day is a clock
// the test moves on by hand, so no second of real time is waited for.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/dseg.h"
#include "platform/clock.h"

namespace {

// Minutes since midnight of the record, and as a zone `east` minutes ahead
// of UTC shows the record's own reading (worked out without the C library,
// so that the test itself never makes the library look at the zone).
int record_minutes() {
  const std::uint8_t* d = fbrt::dseg.dtime;
  return d[3] * 60 + d[4];
}
int minutes_at(std::int32_t seconds, int east) {
  const long long local = static_cast<long long>(seconds) + east * 60LL;
  return static_cast<int>(((local % 86400) + 86400) % 86400 / 60);
}

// A time of day half way through a second the test chooses.
struct HandClock {
  static inline std::int64_t second = 0;
  explicit HandClock(std::int64_t at) {
    second = at;
    fbrt::clock::use_source(read);
  }
  ~HandClock() { fbrt::clock::use_source(nullptr); }
  HandClock(const HandClock&) = delete;
  HandClock& operator=(const HandClock&) = delete;
  static fbrt::clock::TimeOfDay read() { return {second, 500000}; }
};

TEST(TimeZone, AChangeOfZoneShowsFromTheNextSecondOn) {
  const char* saved = std::getenv("TZ");
  const std::string old_tz = saved ? saved : "";
  struct Zone {
    const char* tz;
    int east;  // minutes ahead of UTC
  };
  const Zone zones[] = {{"XYZ-05:30", 330}, {"ABC+09:15", -555}, {"UTC0", 0}};
  const HandClock clock(1735689500);  // 2024-12-31 23:58:20 UTC
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.tz);
    intr95();  // the zone in use is looked at for this second
    setenv("TZ", z.tz, 1);
    ++HandClock::second;
    intr95();
    ASSERT_EQ(fbrt::dseg.time_t[0], HandClock::second);
    EXPECT_EQ(record_minutes(), minutes_at(fbrt::dseg.time_t[0], z.east));
    // And every reading within that second.
    intr95();
    EXPECT_EQ(record_minutes(), minutes_at(fbrt::dseg.time_t[0], z.east));
  }
  if (saved)
    setenv("TZ", old_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
