#include "platform/ticks.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace fbrt::ticks {

namespace {

constexpr std::int64_t kNs = 1'000'000'000;

timespec at(std::int64_t ns) {
  return {static_cast<time_t>(ns / kNs), static_cast<long>(ns % kNs)};
}

// The system calls below take the kernel's timespec of the word's size (a
// 32-bit host built with a 64-bit time_t would need their *_time64 forms).
static_assert(sizeof(time_t) == sizeof(long));

// The kernel's futex word is a plain 32-bit integer; an atomic of that size
// is one, with nothing beside it.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

}  // namespace

// The kernel's own clock, asked by system call: a program run under a
// faked clock (faketime, which replaces the C library's clock functions)
// has its time of day changed, never the display's pace, and the futex's
// deadline below is on the kernel's clock.
std::int64_t now_ns() {
  timespec t{};
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * kNs + t.tv_nsec;
}

void sleep_until(std::int64_t deadline_ns) {
  const timespec t = at(deadline_ns);
  while (syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0 &&
         errno == EINTR) {
  }
}

std::int64_t sleep_to_next_tick(std::int64_t period_ns) {
  const std::int64_t tick = next_tick(now_ns(), period_ns);
  sleep_until(tick);
  return tick;
}

void wait(const std::atomic<std::uint32_t>& word, std::uint32_t seen, std::int64_t deadline_ns) {
  // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, where
  // FUTEX_WAIT would take a relative one.
  const timespec t = at(deadline_ns < 0 ? 0 : deadline_ns);
  syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, seen, deadline_ns < 0 ? nullptr : &t,
          nullptr, FUTEX_BITSET_MATCH_ANY);
}

void wake(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace fbrt::ticks
