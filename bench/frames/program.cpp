// The frames program, for fbrt_frames. FBRT_FRAMES_TASK says what it does,
// for FBRT_FRAMES_SECONDS:
// - "pace": mode 0x101, then "draw a point, intr98" over and over; at the
//   end it writes how many passes it made, as "passes N".
// - "sixty": mode 0x111 (640x480, 16 bits), then a new colour every
//   sixtieth of a second, on deadlines of its own and without intr98, in a
//   block the driver watches: colour k, from 1 on. At the
//   end it writes "changes N".
#include <fbrt/intrinsics.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double seconds() {
  const char* s = std::getenv("FBRT_FRAMES_SECONDS");
  return s ? std::atof(s) : 5;
}

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void say(const char* what, long n) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %ld\n", what, n);
  for (const char* p = line; *p; ++p) intr8(0, static_cast<unsigned char>(*p));
}

long pace(std::int64_t end) {
  intr45(0x101);
  intr8(0, 'R');
  long passes = 0;
  for (; now_ns() < end; ++passes) {
    intr41(static_cast<std::int32_t>(passes % 640), static_cast<std::int32_t>(passes / 640 % 480),
           static_cast<std::int32_t>(passes % 255 + 1));
    intr98();
  }
  return passes;
}

long sixty(std::int64_t end) {
  intr45(0x111);
  intr8(0, 'R');
  constexpr std::int64_t kPeriod = 16'666'667;
  std::int64_t next = now_ns() + kPeriod;
  long k = 0;
  for (; next < end; next += kPeriod) {
    ++k;
    for (std::int32_t y = 200; y < 216; ++y) {
      intr43(300, y);
      intr42(315, y, static_cast<std::int32_t>(k & 0xFFFF));
    }
    const timespec t{static_cast<time_t>(next / 1'000'000'000),
                     static_cast<long>(next % 1'000'000'000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  }
  return k;
}

}  // namespace

extern "C" std::int32_t progrm() {
  const char* task = std::getenv("FBRT_FRAMES_TASK");
  const std::int64_t end = now_ns() + static_cast<std::int64_t>(seconds() * 1e9);
  if (task && std::strcmp(task, "sixty") == 0) {
    const long n = sixty(end);
    intr45(3);
    say("changes", n);
  } else {
    const long n = pace(end);
    intr45(3);
    say("passes", n);
  }
  return 0;
}
