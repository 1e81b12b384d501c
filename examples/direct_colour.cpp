// Colours without a palette, at 32 bits a pixel: a colour value is
// 0xAARRGGBB, where AA is the opacity with which it is blended over what the
// screen holds (255 for a plain colour; a value below 0x1000000 has opacity
// 0 and leaves the screen almost as it was). A gradient, three translucent
// squares over it and a caption, at 640x480. Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

const char kCaption[] = "32 bits a pixel: the top byte of a colour is its opacity";
const fbrt::Constant caption(kCaption, sizeof kCaption);

using fbrt::colour::argb;

void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t colour) {
  for (std::int32_t row = y; row < y + h; ++row) {
    intr43(x, row);  // every line starts at the pen
    intr42(x + w - 1, row, colour);
  }
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr84(640, 480, 32);  // no numbered mode has 32 bits: depth class 32
  const fbrt::ScreenRecord screen = fbrt::screen_record();
  // From blue at the top to orange at the bottom, opaque.
  for (std::int32_t y = 0; y < screen.height; ++y) {
    const std::int32_t level = y * 255 / (screen.height - 1);
    fill(0, y, screen.width, 1, argb(255, level, 96, 255 - level));
  }
  // Red, green and blue at about two thirds opacity, overlapping.
  fill(120, 100, 240, 200, argb(160, 255, 0, 0));
  fill(280, 140, 240, 200, argb(160, 0, 255, 0));
  fill(200, 220, 240, 200, argb(160, 0, 0, 255));
  // At classes 24 and 32 the text attribute is the foreground colour itself.
  intr69(argb(255, 255, 255, 255));
  intr70(2, 1, 77, 1, fbrt::windmode::clip, 0);
  intr71(fbrt::device::graphics_text, caption.addr());

  while (intr33() == 0) intr94(20000);
  return intr45(fbrt::mode::text);
}
