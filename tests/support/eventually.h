// Waiting for what a test expects, with a bound, never for a length of time.
#pragma once

#include <chrono>
#include <thread>

namespace fbrt::test {

// Asks `holds` until it answers true, running `pause` between two questions,
// for at most `within`; returns its last answer. It is asked once more after
// the last pause, so a condition that came true then still counts.
template <class Holds, class Pause>
bool eventually(Holds holds, std::chrono::milliseconds within, Pause pause) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pause();
  }
  return true;
}

// The same, sleeping `every` between two questions.
template <class Holds>
bool eventually(Holds holds, std::chrono::milliseconds within = std::chrono::seconds(10),
                std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  return eventually(holds, within, [every] { std::this_thread::sleep_for(every); });
}

}  // namespace fbrt::test
