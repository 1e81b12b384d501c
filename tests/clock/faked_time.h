// A fixed time of day for in-process tests: the library's clock source reads
// it, and the time zone is the test's while it lives.
#pragma once

#include <string>

namespace clocktest {

class FixedTime {
 public:
  // `when` is "YYYY-MM-DD hh:mm:ss" with an optional fraction of a second,
  // a local time in the zone `tz` (a leap second reads as second 60 in a
  // zone that counts them).
  explicit FixedTime(const char* when, const char* tz = "UTC");
  ~FixedTime();
  FixedTime(const FixedTime&) = delete;
  FixedTime& operator=(const FixedTime&) = delete;

  // The clock stands still until it is set to another time.
  void set(const char* when);

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

}  // namespace clocktest
