// Test application for display pages on a real framebuffer driver. Reports
// on standard error what the page and retrace requests return:
//   before PAGE1 RETRACE   (one page only: showing page 1 must be refused)
// then switches to 640x480 at 8 bits, fills page 0 with colour 1 and page 1
// with colour 2, shows page 1 and reports "shown 1 R"; after a key shows
// page 3 (which is page 1) and page 2 (page 0), reports "shown 0 R3 R2" and
// ends after one more key.
#include <fbrt/intrinsics.h>

#include <cstdio>

namespace {

void fill(fbrt_i32 first_row, fbrt_i32 colour) {
  for (fbrt_i32 y = first_row; y < first_row + 480; ++y) {
    intr43(0, y);
    intr42(639, y, colour);
  }
}

}  // namespace

extern "C" std::int32_t progrm() {
  const fbrt_i32 early = intr99(1);
  std::fprintf(stderr, "before %d %d\n", early, intr98());
  intr45(0x101);
  fill(0, 1);
  fill(480, 2);
  std::fprintf(stderr, "shown 1 %d\n", intr99(1));
  intr13(1);
  intr7(1);
  const fbrt_i32 three = intr99(3);
  const fbrt_i32 two = intr99(2);
  std::fprintf(stderr, "shown 0 %d %d\n", three, two);
  intr7(1);
  return intr45(3);
}
