// The mouse pointer over a picture: a 256x128 picture of colour bands is
// copied onto the screen in blocks, and the pointer follows the mouse over
// it; the left button paints. Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

constexpr std::int32_t kPicWidth = 256;
constexpr std::int32_t kPicHeight = 128;

// The picture in the screen's own format (one byte per pixel at 256 colours),
// built on the heap.
fbrt::Addr make_picture() {
  const fbrt::Addr pic = intr3(kPicWidth * kPicHeight);
  for (std::int32_t y = 0; y < kPicHeight; ++y)
    for (std::int32_t x = 0; x < kPicWidth; ++x)
      fbrt::poke8(pic + static_cast<fbrt::Addr>(y * kPicWidth + x),
                  static_cast<std::uint32_t>(32 + (x / 11 + y / 16) % 216));
  return pic;
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(0x101);
  const fbrt::Addr pic = make_picture();
  for (std::int32_t row = 0; row < 3; ++row)
    for (std::int32_t col = 0; col < 2; ++col)
      intr81(64 + col * kPicWidth, 40 + row * kPicHeight + row * 8, kPicWidth, kPicHeight, pic, 0);
  intr77(1);
  while (intr33() == 0) {
    intr78();
    const fbrt::Addr m = intr86();
    if (fbrt::peek32(m + 8) & 1) {
      // Paint under the pointer: hide it, draw, show it again.
      intr77(0);
      intr41(fbrt::peek32(m), fbrt::peek32(m + 4), 15);
      intr77(1);
    }
    intr94(5000);
  }
  intr77(0);
  return intr45(3);
}
