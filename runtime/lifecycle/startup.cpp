// Start-up, once per process: the standard descriptors, the signal handlers,
// raw mode, the framebuffer, the mouse, the command line, the reaper of
// finished players and the application's constants; and what a program is
// told that never had it, because it brought a main of its own.
#include <fbrt/intrinsics.h>

#include <cstdlib>
#include <cstring>

#include "core/dseg.h"
#include "core/window.h"
#include "display/display.h"
#include "graphics/setfbp.h"
#include "lifecycle/steps.h"
#include "platform/descriptors.h"
#include "platform/framebuffer.h"
#include "platform/notes.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "system/mouse.h"

namespace fbrt {
// The library's process entry calls it. A program with a main of its own
// links neither, and this reference to it is then null.
int run(int argc, char** argv) __attribute__((weak));
}  // namespace fbrt

namespace fbrt::lifecycle {

namespace {

// At the end of a program whose own main set screen modes on a library that
// was never started: every switch failed with the device's messages, and
// nothing says why.
void say_never_started() {
  if (!display::mode_was_set() || fbdev::selected().path[0] != 0) return;
  notes::say(
      "this program defines main, so the library never started (no raw mode, framebuffer, "
      "mouse or constants) and its screen modes failed; define extern \"C\" std::int32_t "
      "progrm() instead of main: the library's main sets everything up, calls progrm and "
      "exits with its result");
}

// The command-line word list as the application sees it: argc addresses of
// zero-terminated words, then a 0, in a system block.
Addr copy_arguments(int argc, char** argv) {
  std::size_t bytes = (static_cast<std::size_t>(argc) + 1) * 4;
  for (int i = 0; i < argc; ++i) bytes += std::strlen(argv[i]) + 1;
  const Addr list = window::block_alloc(bytes);
  if (list == 0) return 0;
  Addr words = list + static_cast<Addr>((argc + 1) * 4);
  for (int i = 0; i < argc; ++i) {
    const std::size_t n = std::strlen(argv[i]) + 1;
    std::memcpy(ptr(words), argv[i], n);
    poke32(list + static_cast<Addr>(i * 4), static_cast<std::int32_t>(words));
    words += static_cast<Addr>(n);
  }
  poke32(list + static_cast<Addr>(argc * 4), 0);
  return list;
}

// A program that ends with exit() or quick_exit() while the application
// runs puts the console back as shutdown does; the status stays the
// program's. quick_exit runs only the handlers registered for it.
void at_exit() {
  if (!has_ended()) end(Ending::exit);
}

}  // namespace

void start_up(int argc, char** argv) {
  // First of all, so that no file the library opens becomes descriptor 0, 1
  // or 2 and gets the terminal's bytes.
  descriptors::keep_standard_open();
  reset_run_state();
  // Before raw mode is set, so that no moment leaves it set behind a signal;
  // and before the framebuffer, whose set-up may take signals of its own.
  install_fatal_handlers();
  install_stop_handlers();
  terminal::save_settings();
  terminal::setraw();
  dseg.traps = ~0u;
  setfbp();
  reset_ending();
  static const bool registered = std::atexit(at_exit) == 0 && std::at_quick_exit(at_exit) == 0;
  (void)registered;
  open_mouse();
  dseg.argc = argc;
  dseg.argv = copy_arguments(argc, argv);
  signals::collect_children();
  load_constants();
}

bool watch_for_own_main() {
  if (&fbrt::run != nullptr) return false;
  std::atexit(say_never_started);
  return true;
}

}  // namespace fbrt::lifecycle
