// The mouse pointer over a picture: a 256x128 picture of colour bands is
// copied onto the screen in blocks, and the pointer follows the mouse over
// it; the left button paints. Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

constexpr std::int32_t kPicWidth = 256;
constexpr std::int32_t kPicHeight = 128;
// The colour-wheel registers of the default palette: nine blocks of 24.
constexpr std::int32_t kWheelFirst = fbrt::colour::wheel(0, fbrt::colour::hue::blue);
constexpr std::int32_t kWheelColours = 9 * 24;

// The picture in the screen's own format (one byte per pixel at 256 colours),
// built on the heap.
fbrt::Addr make_picture() {
  const fbrt::Addr pic = intr3(kPicWidth * kPicHeight);
  for (std::int32_t y = 0; y < kPicHeight; ++y)
    for (std::int32_t x = 0; x < kPicWidth; ++x)
      fbrt::poke8(pic + static_cast<fbrt::Addr>(y * kPicWidth + x),
                  static_cast<std::uint32_t>(kWheelFirst + (x / 11 + y / 16) % kWheelColours));
  return pic;
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(fbrt::mode::vesa_640x480x8);
  const fbrt::Addr pic = make_picture();
  for (std::int32_t row = 0; row < 3; ++row)
    for (std::int32_t col = 0; col < 2; ++col)
      intr81(64 + col * kPicWidth, 40 + row * kPicHeight + row * 8, kPicWidth, kPicHeight, pic, 0);
  intr77(1);
  while (intr33() == 0) {
    intr78();
    const fbrt::MouseRecord m = fbrt::mouse_record();
    if (m.buttons & fbrt::button::left) {
      // Paint under the pointer: hide it, draw, show it again.
      intr77(0);
      intr41(m.x, m.y, fbrt::colour::white);
      intr77(1);
    }
    intr94(5000);
  }
  intr77(0);
  return intr45(fbrt::mode::text);
}
