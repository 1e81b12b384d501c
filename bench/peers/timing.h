// How the peer comparisons time a contender: enough draws for a sample of
// about 4 ms, each sample after the contender's own preparation, medians
// of the samples, everything on one pinned core.
#pragma once

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace peers {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `t` has a Contender c, the draws of a sample (repeat) and the samples.
template <class Timed>
void calibrate(Timed& t) {
  t.c.prepare();
  const auto start = Clock::now();
  int n = 0;
  while (seconds_since(start) < 2e-3) {
    t.c.draw();
    ++n;
  }
  t.repeat = std::max(1, n * 2);
}

template <class Timed>
void sample(Timed& t) {
  t.c.prepare();
  const auto start = Clock::now();
  for (int i = 0; i < t.repeat; ++i) t.c.draw();
  t.samples.push_back(seconds_since(start) / t.repeat);
}

// Pins this process (and what it starts) to FBRT_BENCH_CPU, or to the core
// it runs on; returns the core.
inline int pin() {
  int cpu = sched_getcpu();
  if (const char* s = std::getenv("FBRT_BENCH_CPU")) cpu = std::atoi(s);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");
  return cpu;
}

}  // namespace peers
