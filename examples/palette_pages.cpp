// Lines and palette animation with two display pages: a fan of lines drawn
// once into each page in the colours 32-95, then the palette is rotated and
// the pages are shown in turn. Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kColours = 64;  // registers 32 .. 95

// A ramp of warm colours, 6-bit levels scaled to 8 bits when loaded.
void load_palette(std::int32_t shift) {
  for (std::int32_t i = 0; i < kColours; ++i) {
    const std::int32_t k = (i + shift) % kColours;
    const std::int32_t up = k < 32 ? k : 63 - k;
    intr90(32 + i, 4 * (31 + up), 4 * (up * 2), 4 * (63 - 2 * up));
  }
}

// A fan of lines from the centre of page `page` (0 or 1).
void draw_fan(std::int32_t page, std::int32_t twist) {
  const std::int32_t top = page * kHeight;
  const std::int32_t cx = kWidth / 2, cy = top + kHeight / 2;
  std::int32_t colour = 0;
  for (std::int32_t x = 0; x < kWidth; x += 4) {
    intr43(cx, cy);
    intr42((x + twist) % kWidth, top, 32 + colour++ % kColours);
    intr43(cx, cy);
    intr42((kWidth - 1 - x + twist) % kWidth, top + kHeight - 1, 32 + colour++ % kColours);
  }
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(fbrt::mode::vesa_640x480x8);
  load_palette(0);
  draw_fan(0, 0);
  draw_fan(1, 37);
  std::int32_t frame = 0;
  while (intr33() == 0) {
    load_palette(frame % kColours);
    intr98();
    intr99(frame / 16 % 2);
    intr94(15000);
    ++frame;
  }
  intr99(0);
  return intr45(fbrt::mode::text);
}
