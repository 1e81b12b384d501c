// Test application for injected faults. The first command-line word names
// the scenario; results go to standard error as "name=value" lines.
//   full, fullbuffered: 3000 characters to /dev/full through device 3 with
//     the traps cleared, then the error number.
//   fulltrap: the same with the traps set (the error aborts).
//   mouse: waits for a key, then reads the mouse (whose writer has closed
//     the FIFO by then) many times with the pointer shown.
//   copyfault: intr100 with a destination in the unmapped first page.
#include <fbrt/intrinsics.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"

namespace {

fbrt::Addr text(const char* s) {
  const auto n = static_cast<std::int32_t>(std::strlen(s) + 1);
  const fbrt::Addr a = intr3(n);
  std::memcpy(fbrt::ptr(a), s, static_cast<std::size_t>(n));
  return a;
}

std::int32_t write_full(std::int32_t mode) {
  const std::int32_t fd = intr29(text("/dev/full"), 1);
  dprintf(2, "fd=%d\n", fd);
  intr24(fd, mode);
  intr14(3);
  for (int i = 0; i < 3000; ++i) intr8(3, 'x');
  intr15(3);
  const std::int32_t err = intr22();
  dprintf(2, "error=%d\n", err);
  intr24(0, 'o');
  intr32(fd);
  return 0;
}

}  // namespace

extern "C" std::int32_t progrm() {
  fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "full" || w == "fullbuffered") {
    intr17(0);
    return write_full(w == "full" ? 'o' : 'O');
  }
  if (w == "fulltrap") return write_full('O');
  if (w == "mouse") {
    dprintf(2, "opened=%d\n", intr85());
    intr77(1);
    intr7(1);
    fbrt::Addr rec = 0;
    for (int i = 0; i < 1000; ++i) {
      rec = intr86();
      intr78();
    }
    intr87();
    intr77(0);
    dprintf(2, "x=%d y=%d buttons=%d\n", fbrt::peek32(rec), fbrt::peek32(rec + 4),
            fbrt::peek32(rec + 8));
    return 0;
  }
  if (w == "copyfault") {
    const fbrt::Addr from = intr3(64);
    intr100(0x100, from, 64);
    return 1;
  }
  return 2;
}
