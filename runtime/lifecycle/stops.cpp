// Stopping and continuing: the terminal goes back to the shell as the user
// had it while the process is stopped, and raw mode and the hidden cursor
// come back when it continues in the foreground, through the steps of the
// endings' table (endings.cpp). Runs in signal handlers.
#include <cerrno>

#include "lifecycle/steps.h"
#include "platform/signals.h"

namespace fbrt::lifecycle {

namespace {

void stopped(int sig) {
  const int saved = errno;
  end(Ending::stop);
  if (!signals::stop_by(sig)) take_back_after_stop();
  errno = saved;
}

void continued(int) {
  const int saved = errno;
  take_back_after_stop();
  errno = saved;
}

}  // namespace

void install_stop_handlers() { signals::install_stops(stopped, continued); }

}  // namespace fbrt::lifecycle
