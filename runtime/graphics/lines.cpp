// Straight lines from the pen: Bresenham's algorithm, with a dash pattern
// from the colour value and a byte fill for horizontal runs at class 8.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/plot.h"

namespace fbrt {

namespace {

// The dash pattern a colour carries at each depth class.
std::uint32_t line_pattern(std::uint32_t colour) {
  const std::uint32_t depth = dseg.scrdepth;
  if (depth < 16) return (colour >> 8) & 255u;
  if (depth <= 24) return colour >> 24;
  return 0;
}

// At class 8 an undashed horizontal line inside the screen is one fill.
bool fill_horizontal(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  const auto upx = static_cast<std::uint32_t>(dseg.penx);
  if (dseg.scrdepth != 8 || y != dseg.peny || (colour & 0xFF00u) != 0 || uy >= dseg.scrheight2 ||
      ux >= dseg.scrwidth || upx >= dseg.scrwidth)
    return false;
  const std::uint32_t from = ux < upx ? ux : upx;
  const std::uint32_t to = ux < upx ? upx : ux;
  intr101(dseg.framebuf + uy * dseg.scrwidth + from, static_cast<std::int32_t>(colour), to - from + 1);
  dseg.penx = x;
  return true;
}

}  // namespace

}  // namespace fbrt

extern "C" void intr42(std::int32_t x, std::int32_t y, std::int32_t colour_value) {
  using namespace fbrt;
  const auto colour = static_cast<std::uint32_t>(colour_value);
  if (fill_horizontal(x, y, colour)) return;
  std::int32_t px = dseg.penx, py = dseg.peny;
  // Differences in 64 bits: the pen and the end may be any 32-bit values.
  std::int64_t dx = std::int64_t{x} - px, dy = std::int64_t{y} - py;
  const std::int32_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  if (dx < 0) dx = -dx;
  if (dy < 0) dy = -dy;
  const bool x_major = dx >= dy;
  const std::int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  std::int64_t e = 2 * minor - major;
  const std::int64_t straight = 2 * minor, diagonal = 2 * (minor - major);
  std::uint32_t pattern = line_pattern(colour);
  for (std::int64_t i = 0;; ++i) {
    const std::uint32_t skip = (pattern >> 7) & 1u;
    pattern = ((pattern << 1) | skip) & 255u;
    if (!skip) plot(px, py, colour);
    if (i == major) break;
    if (e < 0) {
      e += straight;
      if (x_major) px += sx; else py += sy;
    } else {
      e += diagonal;
      px += sx;
      py += sy;
    }
  }
  dseg.penx = x;
  dseg.peny = y;
}
