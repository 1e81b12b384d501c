// Stopping and continuing: the terminal goes back to the shell as the user
// had it while the process is stopped, and raw mode and the hidden cursor
// come back when it continues in the foreground. In the background the
// terminal belongs to the shell and is left alone; the shell continues the
// process again when it brings it to the foreground. Runs in signal
// handlers.
#include <cerrno>
#include <csignal>

#include "devices/cursor.h"
#include "devices/direct.h"
#include "display/hand_over.h"
#include "lifecycle/steps.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace fbrt::lifecycle {

namespace {

// Raw mode was given back at a stop and is to be taken again.
volatile sig_atomic_t lent = 0;

void give_back() {
  if (terminal::raw()) {
    terminal::restore_settings();
    lent = 1;
  }
  if (terminal::in_foreground()) text(kShowCursor);
  display::give_up(display::Way::stop);
}

void take_back() {
  if (!terminal::in_foreground()) return;
  if (lent) {
    terminal::setraw();
    lent = 0;
  }
  if (!terminal::cursor_shown()) text(kHideCursor);
  display::take_back(display::Way::resume);
}

void stopped(int sig) {
  const int saved = errno;
  give_back();
  if (!signals::stop_by(sig)) take_back();
  errno = saved;
}

void continued(int) {
  const int saved = errno;
  take_back();
  errno = saved;
}

}  // namespace

void install_stop_handlers() { signals::install_stops(stopped, continued); }

}  // namespace fbrt::lifecycle
