#include "core/startup.h"

#include <cstring>

#include <fbrt/intrinsics.h>

#include "core/arith.h"
#include "core/dseg.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/signals.h"
#include "core/window.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "graphics/framebuffer.h"
#include "graphics/textdev.h"
#include "platform/terminal.h"

namespace fbrt {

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

// Steps 9 to 13: what runs at the first start and again at every restart.
// Returns the application result, or throws Unwind::To::restart.
std::int32_t start_application(int argc, char** argv) {
  reset_heap();
  ranint();
  fullwind();
  openi3();
  openo3();
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p; ++p) psout(static_cast<unsigned char>(*p));
    psout(' ');
  }
  text(noblank);
  dseg.stkptr = heaplo();
  return progrm();
}

}  // namespace

int run(int argc, char** argv) {
  reset_run_state();
  terminal::save_settings();
  terminal::setraw();
  install_fatal_handlers();
  dseg.errnum = 0;
  dseg.traps = ~0u;
  setfbp();
  intr85();
  dseg.argc = argc;
  dseg.argv = copy_arguments(argc, argv);
  install_reaper();
  load_constants();

  std::int32_t result = 0;
  for (;;) {
    try {
      result = start_application(argc, argv);
    } catch (const Unwind& u) {
      if (u.to == Unwind::To::restart) continue;
      result = u.result;
    }
    break;
  }

  poke32(heaplo(), result);
  intr77(0);
  text(doblank);
  if (dseg.errnum != 0) report_error();
  crlf();
  nopage2();
  terminal::restore_settings();
  report_framebuffer();
  return peek32(heaplo());
}

}  // namespace fbrt
