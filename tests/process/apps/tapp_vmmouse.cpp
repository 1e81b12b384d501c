// Test application for the mouse pointer on a real framebuffer and mouse.
// Switches to 640x480 at 8 bits, paints a pattern whose colour changes along
// both axes (so a pixel put back in the wrong place shows), shows the pointer
// and then follows the mouse until "q" is typed; "h" hides the pointer.
// It reports on standard error, one line per event:
//   shown X Y | at X Y BUTTONS | hidden
#include <fbrt/intrinsics.h>
#include <fbrt/memory.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr fbrt_i32 kWidth = 640;
constexpr fbrt_i32 kHeight = 480;
constexpr fbrt_i32 kSegment = 40;

// Colours 40 to 239: never 0 or 31, the pointer's outline and fill.
fbrt_i32 pattern(fbrt_i32 x, fbrt_i32 y) { return 40 + (y + 7 * (x / kSegment)) % 200; }

void paint() {
  for (fbrt_i32 y = 0; y < kHeight; ++y) {
    for (fbrt_i32 x = 0; x < kWidth; x += kSegment) {
      intr43(x, y);
      intr42(x + kSegment - 1, y, pattern(x, y));
    }
  }
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(0x101);
  paint();
  const fbrt::Addr record = intr86();
  intr77(1);
  std::fprintf(stderr, "shown %d %d\n", fbrt::peek32(record), fbrt::peek32(record + 4));
  std::int32_t x = -1, y = -1, buttons = -1;
  for (;;) {
    intr78();
    const std::int32_t nx = fbrt::peek32(record);
    const std::int32_t ny = fbrt::peek32(record + 4);
    const std::int32_t nb = fbrt::peek32(record + 8);
    if (nx != x || ny != y || nb != buttons) {
      x = nx;
      y = ny;
      buttons = nb;
      std::fprintf(stderr, "at %d %d %d\n", x, y, buttons);
    }
    if (intr33() != 0) {
      const fbrt_i32 c = intr7(1);
      if (c == 'q') break;
      if (c == 'h') {
        intr77(0);
        std::fprintf(stderr, "hidden\n");
      }
    }
    // The guest has one processor; leave some of it to the test's agent.
    usleep(2000);
  }
  return intr45(3);
}
