// Test application for the time intrinsics under a faked time of day. The
// first command-line word names the scenario; results go to standard output
// as one line of decimal numbers after "R:".
#include <fbrt/intrinsics.h>

#include <cstdio>
#include <string>

#include "command_line.h"

namespace {

void print_record(fbrt::Addr p) {
  std::printf("R:");
  for (int i = 0; i < 8; ++i) std::printf(" %u", fbrt::peek8(p + i));
  std::printf("\n");
}

}  // namespace

extern "C" std::int32_t progrm() {
  fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "record") {
    print_record(intr95());
  } else if (w == "hundredths") {
    // Waits for the last hundredth of the second and shows that reading.
    fbrt::Addr p = intr95();
    while (fbrt::peek8(p + 6) != 99) p = intr95();
    print_record(p);
  } else {
    return 1;
  }
  std::fflush(stdout);
  return 0;
}
