// Test application that never lets the picture rest: mode 0x101, then page 0
// filled again and again, each time in the next palette register, so that
// every frame differs from the one before and whatever shows the screen (the
// device's own memory, or the presenter of an emulated mode) writes all of
// it. It writes "R" once the first fill is drawn and runs until killed.
#include <fbrt/intrinsics.h>

extern "C" std::int32_t progrm() {
  intr45(0x101);
  for (std::int32_t fill = 0;; ++fill) {
    for (std::int32_t y = 0; y < 480; ++y) {
      intr43(0, y);
      intr42(639, y, 1 + fill % 255);
    }
    if (fill == 0) intr8(0, 'R');
  }
}
