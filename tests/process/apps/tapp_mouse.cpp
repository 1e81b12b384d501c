// Test application for the mouse pointer: switches to 640x480 at 8 bits,
// draws a pattern, shows the pointer, writes "R" and lets the pointer follow
// the mouse until a key is waiting. It ends with the pointer still shown, so
// that shutdown hides it.
#include <fbrt/intrinsics.h>

extern "C" std::int32_t progrm() {
  fbrt::frame_enter(16);
  intr45(0x101);
  for (std::int32_t y = 0; y < 480; ++y)
    for (std::int32_t x = 0; x < 640; ++x) intr41(x, y, (x * 7 + y * 13 + 1) & 0x7F);
  intr77(1);
  intr8(0, 'R');
  while (intr33() == 0) intr78();
  return 0;
}
