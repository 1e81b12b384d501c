// Start-up, once per process: the standard descriptors, the signal handlers,
// raw mode, the framebuffer, the mouse, the command line, the reaper of
// finished players and the application's constants.
#include <fbrt/intrinsics.h>

#include <cstdlib>
#include <cstring>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/setfbp.h"
#include "lifecycle/steps.h"
#include "platform/descriptors.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "system/mouse.h"

namespace fbrt::lifecycle {

namespace {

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

// A program that ends with exit() while the application runs puts the
// console back as shutdown does; exit's status stays the program's.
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
  static const bool registered = std::atexit(at_exit) == 0;
  (void)registered;
  open_mouse();
  dseg.argc = argc;
  dseg.argv = copy_arguments(argc, argv);
  signals::collect_children();
  load_constants();
}

}  // namespace fbrt::lifecycle
