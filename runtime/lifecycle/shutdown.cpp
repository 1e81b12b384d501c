// Shutdown: the application's result, the pointer hidden, blanking back on,
// the error report, one display page, the terminal as it was; then what the
// user must be told on standard error.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/heap.h"
#include "devices/direct.h"
#include "graphics/framebuffer.h"
#include "lifecycle/steps.h"
#include "platform/terminal.h"

namespace fbrt::lifecycle {

int shut_down(std::int32_t result) {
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

}  // namespace fbrt::lifecycle
