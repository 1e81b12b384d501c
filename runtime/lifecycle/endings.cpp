// Every way out of the process puts the console back with the same steps,
// in the same order: the end of the application (progrm returning, intr16,
// a trapped error, Ctrl-C), exit() or quick_exit() called by the program,
// and a signal that ends the process. A stop lends the console to the shell
// with some of the same steps, and continuing takes them back. A signal
// handler (the ending signals, the stops) takes only the steps that are
// async-signal-safe: no allocation, no locks, no C library formatting.
#include <fbrt/intrinsics.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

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
#include "platform/notes.h"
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
// hidden (a graphics mode ended without mode 3). A stop shows it to the
// shell in the foreground only; in the background the terminal is the
// shell's already.
void cursor_shown(Ending e) {
  if (e == Ending::stop) {
    if (terminal::in_foreground()) text(kShowCursor);
    return;
  }
  if (e == Ending::signal || !terminal::cursor_shown()) text(kShowCursor);
}

void cursor_hidden_again() {
  if (!terminal::cursor_shown()) text(kHideCursor);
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
  if (e == Ending::stop) return display::give_up(display::Way::stop);
  display::leave(e == Ending::exit ? display::Way::exit : display::Way::to_console);
}

void display_taken_back() { display::take_back(display::Way::resume); }

// Raw mode was lent to the shell at a stop and is to be taken again.
volatile sig_atomic_t lent = 0;

void terminal_restored(Ending e) {
  if (e == Ending::stop && terminal::raw()) lent = 1;
  terminal::restore_settings();
}

void raw_mode_again() {
  if (!lent) return;
  terminal::setraw();
  lent = 0;
}

void told(Ending e) {
  if (e == Ending::signal) return fbdev::report_cut_virtual();
  display::report();
  if (unwritten.bytes <= 0) return;
  notes::say("%d bytes written to the file device could not be written out (%s)", unwritten.bytes,
             unwritten.reason != 0 ? std::strerror(unwritten.reason) : "short write");
}

struct Step {
  void (*run)(Ending);
  // What continuing after a stop does to take the step back; null when the
  // step takes no part in a stop.
  void (*take_back)();
  bool at_shutdown, at_exit, at_signal, at_stop;
};

// clang-format off
constexpr Step kSteps[] = {
    // step                  taken back after a stop  shutdown exit   signal stop
    {write_waiting_output,   nullptr,                 true,    true,  false, false},
    {pointer_hidden,         nullptr,                 true,    true,  false, false},
    {cursor_shown,           cursor_hidden_again,     true,    true,  true,  true},
    {blanking_on,            nullptr,                 true,    true,  true,  false},
    {error_reported,         nullptr,                 true,    true,  false, false},
    {line_ended,             nullptr,                 true,    true,  false, false},
    {display_to_console,     display_taken_back,      true,    true,  true,  true},
    {terminal_restored,      raw_mode_again,          true,    true,  true,  true},
    {told,                   nullptr,                 true,    true,  true,  false},
};
// clang-format on

bool takes(const Step& s, Ending e) {
  switch (e) {
    case Ending::shutdown:
      return s.at_shutdown;
    case Ending::exit:
      return s.at_exit;
    case Ending::signal:
      return s.at_signal;
    case Ending::stop:
      return s.at_stop;
  }
  return false;
}

volatile sig_atomic_t ended = 0;

}  // namespace

void end(Ending e) {
  if (e == Ending::shutdown || e == Ending::exit) ended = 1;
  for (const Step& s : kSteps)
    if (takes(s, e)) s.run(e);
}

// In the background the terminal belongs to the shell and is left alone; the
// shell continues the process again when it brings it to the foreground.
void take_back_after_stop() {
  if (!terminal::in_foreground()) return;
  for (auto s = std::rbegin(kSteps); s != std::rend(kSteps); ++s)
    if (s->at_stop && s->take_back) s->take_back();
}

bool has_ended() { return ended != 0; }

void reset_ending() { ended = 0; }

}  // namespace fbrt::lifecycle
