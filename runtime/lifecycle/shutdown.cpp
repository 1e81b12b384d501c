// Shutdown: the application's result, the file device's last bytes, the
// pointer hidden, blanking back on, the error report, one display page, the
// cursor shown, the terminal as it was; then what the user must be told on
// standard error.
#include <fbrt/intrinsics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/heap.h"
#include "devices/cursor.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "graphics/framebuffer.h"
#include "lifecycle/steps.h"
#include "platform/terminal.h"
#include "system/mouse.h"

namespace fbrt::lifecycle {

namespace {

struct Unwritten {
  std::int32_t bytes = 0;
  int reason = 0;
};

// Bytes written to device 3 and still waiting in its buffer go out now, as
// a C library writes its streams at exit: a program that never closed the
// device still gets the file it wrote. Whatever cannot be written is told,
// never dropped silently; the application's error state and trap mask are
// left as they were, so the report and the exit status stay its own.
Unwritten write_waiting_output() {
  const std::uint32_t traps = dseg.traps;
  const std::int32_t errnum = dseg.errnum;
  dseg.traps = 0;
  Unwritten left;
  // A close that writes part of the bytes keeps the rest waiting; the next
  // one writes on or says why it cannot.
  for (;;) {
    const std::int32_t before = dseg.outinx;
    dseg.errnum = 0;
    close3();
    if (dseg.errnum == 0) break;
    if (dseg.outinx >= before) {
      left = {dseg.outinx, errno};
      break;
    }
  }
  dseg.traps = traps;
  dseg.errnum = errnum;
  return left;
}

void tell(const Unwritten& left) {
  if (left.bytes <= 0) return;
  std::fprintf(stderr, "fbrt: %d bytes written to the file device could not be written out (%s)\n",
               left.bytes, left.reason != 0 ? std::strerror(left.reason) : "short write");
  std::fflush(stderr);
}

}  // namespace

int shut_down(std::int32_t result) {
  poke32(heaplo(), result);
  const Unwritten left = write_waiting_output();
  hide_pointer();
  text(doblank);
  if (dseg.errnum != 0) report_error();
  crlf();
  nopage2();
  // A graphics mode hides the cursor and only mode 3 shows it again; a
  // program that returns without it must not leave the shell without one.
  if (!terminal::cursor_shown()) show_cursor();
  terminal::restore_settings();
  report_framebuffer();
  tell(left);
  return peek32(heaplo());
}

}  // namespace fbrt::lifecycle
