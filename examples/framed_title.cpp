// A drawing with text at 640x480 in 256 colours: a frame of lines, bars in
// the colours of the palette's colour wheel, and a title in a window of its
// own. Enter ends it.
#include <fbrt/intrinsics.h>

namespace {

const char kTitle[] = "fbrt: lines, colours and text";
const char kCaption[] = "The six hues of the default palette, bright to dark.";
const fbrt::Constant title(kTitle, sizeof kTitle);
const fbrt::Constant caption(kCaption, sizeof kCaption);

using namespace fbrt::colour;

// A rectangle's outline from lines between its corners.
void frame(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t c) {
  intr43(x0, y0);
  intr42(x1, y0, c);
  intr42(x1, y1, c);
  intr42(x0, y1, c);
  intr42(x0, y0, c);
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(fbrt::mode::vesa_640x480x8);
  const fbrt::ScreenRecord screen = fbrt::screen_record();
  frame(0, 0, screen.width - 1, screen.height - 1, white);
  frame(8, 8, screen.width - 9, screen.height - 9, light_grey);

  // One column of nine bars per hue: the nine blocks of the wheel.
  const std::int32_t hues[] = {hue::blue,   hue::magenta, hue::red,
                               hue::yellow, hue::green,   hue::cyan};
  for (std::int32_t h = 0; h < 6; ++h) {
    for (std::int32_t block = 0; block < 9; ++block) {
      const std::int32_t x = 64 + h * 88, y = 112 + block * 32;
      for (std::int32_t row = 0; row < 24; ++row) {
        intr43(x, y + row);
        intr42(x + 71, y + row, wheel(block, hues[h]));
      }
    }
  }

  // The title in a cleared window of one row, the caption below the bars.
  intr69(fbrt::attr::make256(yellow, blue));
  intr70(2, 2, 77, 3, fbrt::windmode::clip, 1);
  intr8(fbrt::device::graphics_text, ' ');
  intr71(fbrt::device::graphics_text, title.addr());
  intr69(fbrt::attr::make256(light_cyan, black));
  intr70(2, 26, 77, 26, fbrt::windmode::clip, 0);
  intr71(fbrt::device::graphics_text, caption.addr());

  intr13(fbrt::device::console);
  intr7(fbrt::device::console);
  return intr45(fbrt::mode::text);
}
