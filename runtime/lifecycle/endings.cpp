// Every way out of the process puts the console back with the same steps,
// in the same order: the end of the application (progrm returning, intr16,
// a trapped error, Ctrl-C), exit() or quick_exit() called by the program,
// and a signal that ends the process. A signal handler takes only the steps
// that are async-signal-safe: no allocation, no locks, no C library
// formatting.
#include <fbrt/intrinsics.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/dseg.h"
#include "core/errors.h"
#include "devices/cursor.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "display/display.h"
#include "display/hand_over.h"
#include "graphics/pointer.h"
#include "lifecycle/steps.h"
#include "platform/framebuffer_virtual.h"
#include "platform/terminal.h"

namespace fbrt::lifecycle {

namespace {

struct Unwritten {
  std::int32_t bytes = 0;
  int reason = 0;
};
Unwritten unwritten;

// Bytes written to device 3 and still waiting in its buffer go out now, as
// a C library writes its streams at exit: a program that never closed the
// device still gets the file it wrote. Whatever cannot be written is told,
// never dropped silently; the application's error state and trap mask are
// left as they were, so the report and the exit status stay its own.
void write_waiting_output(Ending) {
  const std::uint32_t traps = dseg.traps;
  const std::int32_t errnum = dseg.errnum;
  dseg.traps = 0;
  unwritten = Unwritten{};
  // A close that writes part of the bytes keeps the rest waiting; the next
  // one writes on or says why it cannot.
  for (;;) {
    const std::int32_t before = dseg.outinx;
    dseg.errnum = 0;
    close3();
    if (dseg.errnum == 0) break;
    if (dseg.outinx >= before) {
      unwritten = {dseg.outinx, errno};
      break;
    }
  }
  dseg.traps = traps;
  dseg.errnum = errnum;
}

void pointer_hidden(Ending) { hide_pointer(); }

// A signal may come while the cursor is hidden at any moment: it is shown
// whatever the record says. Otherwise it is shown where the program left it
// hidden (a graphics mode ended without mode 3).
void cursor_shown(Ending e) {
  if (e == Ending::signal || !terminal::cursor_shown()) text(kShowCursor);
}

void blanking_on(Ending) { text(doblank); }

void error_reported(Ending) {
  if (dseg.errnum != 0) report_error();
}

void line_ended(Ending) { crlf(); }

// A signal handler keeps no picture: that writes a file through the C
// library.
void display_to_console(Ending e) {
  if (e == Ending::signal) return display::give_up(display::Way::fatal);
  display::leave(e == Ending::exit ? display::Way::exit : display::Way::to_console);
}

void terminal_restored(Ending) { terminal::restore_settings(); }

void told(Ending e) {
  if (e == Ending::signal) return fbdev::report_cut_virtual();
  display::report();
  if (unwritten.bytes <= 0) return;
  std::fprintf(stderr, "fbrt: %d bytes written to the file device could not be written out (%s)\n",
               unwritten.bytes,
               unwritten.reason != 0 ? std::strerror(unwritten.reason) : "short write");
  std::fflush(stderr);
}

struct Step {
  void (*run)(Ending);
  bool at_shutdown, at_exit, at_signal;
};

// clang-format off
constexpr Step kSteps[] = {
    // step                  shutdown exit   signal
    {write_waiting_output,   true,    true,  false},
    {pointer_hidden,         true,    true,  false},
    {cursor_shown,           true,    true,  true},
    {blanking_on,            true,    true,  true},
    {error_reported,         true,    true,  false},
    {line_ended,             true,    true,  false},
    {display_to_console,     true,    true,  true},
    {terminal_restored,      true,    true,  true},
    {told,                   true,    true,  true},
};
// clang-format on

volatile sig_atomic_t ended = 0;

}  // namespace

void end(Ending e) {
  if (e != Ending::signal) ended = 1;
  for (const Step& s : kSteps) {
    const bool takes = e == Ending::shutdown ? s.at_shutdown
                       : e == Ending::exit   ? s.at_exit
                                             : s.at_signal;
    if (takes) s.run(e);
  }
}

bool has_ended() { return ended != 0; }

void reset_ending() { ended = 0; }

}  // namespace fbrt::lifecycle
