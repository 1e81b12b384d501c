#include "core/signals.h"

#include <csignal>

namespace fbrt {

namespace {

// Filled at start-up and read by handlers: the count is published after the
// step it counts, so a handler never calls an empty slot.
struct Steps {
  static constexpr int kMax = 8;
  void (*step[kMax])() = {};
  volatile sig_atomic_t count = 0;

  void add(void (*s)()) {
    if (count >= kMax) return;
    step[count] = s;
    count = count + 1;
  }
  void run() const {
    for (int i = 0; i < count; ++i) step[i]();
  }
};

Steps fatal_steps;
Steps stop_steps;
Steps continue_steps;

}  // namespace

void on_fatal_signal(void (*cleanup)()) { fatal_steps.add(cleanup); }
void on_stop(void (*step)()) { stop_steps.add(step); }
void on_continue(void (*step)()) { continue_steps.add(step); }

void run_fatal_cleanups() { fatal_steps.run(); }
void run_stop_steps() { stop_steps.run(); }
void run_continue_steps() { continue_steps.run(); }

}  // namespace fbrt
