// Test application for the last picture kept beside a virtual framebuffer:
// a picture in mode 0x101, "R" once it is on the display, and on a key the
// end: with the word "text" through mode 3, with "return" in the graphics
// mode.
#include <fbrt/intrinsics.h>

#include "command_line.h"

extern "C" std::int32_t progrm() {
  const bool text = testapp::word() == "text";
  intr45(0x101);
  for (int i = 0; i < 256; ++i) intr90(i, i, 255 - i, (i * 5) & 255);
  for (int y = 0; y < 480; y += 2) {
    intr43(0, y);
    intr42(639, y, y & 255);
  }
  intr98();
  intr8(0, 'R');
  intr7(1);
  return text ? intr45(3) : 0;
}
