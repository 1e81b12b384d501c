// What every signal that ends the process does before it ends it: one line
// about a fault at an application address, then the console as the user had
// it (endings.cpp).
// Everything here runs in a signal handler: no C library formatting, no
// allocation, no locks.
#include <csignal>
#include <cstdint>

#include "core/window.h"
#include "lifecycle/steps.h"
#include "platform/notes.h"
#include "platform/signal_line.h"
#include "platform/signals.h"

namespace fbrt::lifecycle {

namespace {

// A wrong address in the application faults inside the window; saying where
// it pointed turns a bare "Segmentation fault" into something to go on.
void say_fault(int sig, const void* host) {
  std::uint64_t a = 0;
  if (!window::application_address(host, a)) return;
  // At least eight digits, as 32-bit addresses are written; more for the
  // upper half of the window, which an address plus a count can reach.
  notes::say(SignalLine()
                 .add(sig == SIGBUS ? "bus error" : "segmentation fault")
                 .add(" at application address ")
                 .add_hex(a, 8)
                 .add(" (")
                 .add(window::region_of(a))
                 .add(")"));
}

void fatal(int sig, bool fault, const void* address) {
  if (fault) say_fault(sig, address);
  end(Ending::signal);
}

}  // namespace

void install_fatal_handlers() { signals::install_fatal(fatal); }

}  // namespace fbrt::lifecycle
