// The date/time record follows a change of time zone made while the program
// runs, from the next second on at the latest.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/dseg.h"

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

// Reads the record until its second differs from `second`; at most about a
// second and a half of wall time.
void read_into_next_second(std::int32_t second) {
  for (int i = 0; i < 100000000 && fbrt::dseg.time_t[0] == second; ++i) intr95();
  ASSERT_NE(fbrt::dseg.time_t[0], second);
}

TEST(TimeZone, AChangeOfZoneShowsWithinASecond) {
  const char* saved = std::getenv("TZ");
  const std::string old_tz = saved ? saved : "";
  struct Zone {
    const char* tz;
    int east;  // minutes ahead of UTC
  };
  const Zone zones[] = {{"XYZ-05:30", 330}, {"ABC+09:15", -555}};
  for (const Zone& z : zones) {
    setenv("TZ", z.tz, 1);
    intr95();
    read_into_next_second(fbrt::dseg.time_t[0]);
    EXPECT_EQ(record_minutes(), minutes_at(fbrt::dseg.time_t[0], z.east)) << z.tz;
    intr95();
    EXPECT_EQ(record_minutes(), minutes_at(fbrt::dseg.time_t[0], z.east)) << z.tz;
  }
  if (saved)
    setenv("TZ", old_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
