// What every signal that ends the process does before it ends it: one line
// about a fault at an application address, then the console as the user had
// it (terminal settings, cursor, blanking) and the subsystems' cleanups.
// Everything here runs in a signal handler: no C library formatting, no
// allocation, no locks.
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "core/signals.h"
#include "core/window.h"
#include "devices/direct.h"
#include "display/hand_over.h"
#include "lifecycle/steps.h"
#include "platform/descriptors.h"
#include "platform/framebuffer_virtual.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace fbrt::lifecycle {

namespace {

struct Line {
  char text[128] = {};
  std::size_t used = 0;

  void add(const char* s) {
    while (*s && used < sizeof text) text[used++] = *s++;
  }
  // At least eight digits, as 32-bit addresses are written; more for the
  // upper half of the window, which an address plus a count can reach.
  void add_hex(std::uint64_t v) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0 || n < 8);
    add("0x");
    while (n > 0 && used < sizeof text) text[used++] = digits[--n];
  }
};

// A wrong address in the application faults inside the window; saying where
// it pointed turns a bare "Segmentation fault" into something to go on.
void say_fault(int sig, const void* host) {
  std::uint64_t a = 0;
  if (!window::application_address(host, a)) return;
  Line line;
  line.add(sig == SIGBUS ? "fbrt: bus error" : "fbrt: segmentation fault");
  line.add(" at application address ");
  line.add_hex(a);
  line.add(" (");
  line.add(window::region_of(a));
  line.add(")\n");
  descriptors::write_all(2, line.text, line.used);
}

void fatal(int sig, bool fault, const void* address) {
  if (fault) say_fault(sig, address);
  terminal::restore_settings();
  text(kShowCursor);
  text(doblank);
  display::give_up(display::Way::fatal);
  fbdev::report_cut_virtual();
  run_fatal_cleanups();
}

}  // namespace

void install_fatal_handlers() { signals::install_fatal(fatal); }

}  // namespace fbrt::lifecycle
