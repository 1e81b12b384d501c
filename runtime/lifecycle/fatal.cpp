// What every signal that ends the process does before it ends it: the
// console as the user had it (terminal settings, cursor, blanking) and the
// subsystems' cleanups. Everything here runs in a signal handler: no C
// library formatting, no allocation, no locks.
#include "core/signals.h"
#include "devices/direct.h"
#include "lifecycle/steps.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace fbrt::lifecycle {

namespace {

void fatal(int, const void*) {
  terminal::restore_settings();
  text(kShowCursor);
  text(doblank);
  run_fatal_cleanups();
}

}  // namespace

void install_fatal_handlers() { signals::install_fatal(fatal); }

}  // namespace fbrt::lifecycle
