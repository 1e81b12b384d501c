// The frames of a display that has no vertical blank to wait for, and the
// word a thread sleeps on until another wakes it. Frames fall on whole
// multiples of their period on CLOCK_MONOTONIC, counted from the clock's
// zero: deadlines, never "a period from now", so that nothing drifts and
// every thread and process that keeps the same period sees the same frames.
#pragma once

#include <atomic>
#include <cstdint>

namespace fbrt::ticks {

// 60 frames a second, the rate of the monitors a Raspberry Pi drives.
inline constexpr std::int64_t kStandInPeriodNs = 16'666'667;

// CLOCK_MONOTONIC in nanoseconds. Async-signal-safe.
std::int64_t now_ns();

// The first frame strictly after `now_ns` for frames `period_ns` apart.
constexpr std::int64_t next_tick(std::int64_t now_ns, std::int64_t period_ns) {
  return (now_ns / period_ns + 1) * period_ns;
}

// Sleeps until `deadline_ns` on CLOCK_MONOTONIC; a signal handler that
// interrupts the sleep does not cut it short.
void sleep_until(std::int64_t deadline_ns);

// Sleeps until the next frame of a display `period_ns` apart, and returns
// that frame's time.
std::int64_t sleep_to_next_tick(std::int64_t period_ns = kStandInPeriodNs);

// Sleeps while `word` still holds `seen`, until another thread of the
// process changes it and calls wake(), or until `deadline_ns` on
// CLOCK_MONOTONIC passes (never, with a negative one). It may also return
// early for no reason, as futexes do: callers look again.
void wait(const std::atomic<std::uint32_t>& word, std::uint32_t seen, std::int64_t deadline_ns);

// Wakes every thread sleeping on `word`. Async-signal-safe.
void wake(std::atomic<std::uint32_t>& word);

}  // namespace fbrt::ticks
