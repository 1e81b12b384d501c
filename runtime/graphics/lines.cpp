// Straight lines from the pen: Bresenham's algorithm, with a dash pattern
// from the colour value and a byte fill for horizontal runs at class 8.
#include <algorithm>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/plot.h"
#include "system/fill.h"

namespace fbrt {

namespace {

// The dash pattern a colour carries at each depth class.
std::uint32_t line_pattern(std::uint32_t colour) {
  const std::uint32_t depth = dseg.scrdepth;
  if (depth < 16) return (colour >> 8) & 255u;
  if (depth <= 24) return colour >> 24;
  return 0;
}

// At class 8 an undashed horizontal line inside the screen is one fill, the
// byte fill of intr101.
bool fill_horizontal(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  const auto upx = static_cast<std::uint32_t>(dseg.penx);
  if (dseg.scrdepth != 8 || y != dseg.peny || (colour & 0xFF00u) != 0 || uy >= dseg.scrheight2 ||
      ux >= dseg.scrwidth || upx >= dseg.scrwidth)
    return false;
  const std::uint32_t from = ux < upx ? ux : upx;
  const std::uint32_t to = ux < upx ? upx : ux;
  fill_bytes(ptr(dseg.framebuf + uy * dseg.scrwidth + from), static_cast<std::uint8_t>(colour), to - from + 1);
  dseg.penx = x;
  return true;
}

// The steps [first, last] of a walk of `major` steps from `from` in
// direction `dir` whose coordinate lies in [0, limit).
struct Steps {
  std::int64_t first = 0;
  std::int64_t last = -1;
};
Steps on_screen(std::int64_t from, std::int32_t dir, std::int64_t major, std::uint32_t limit) {
  std::int64_t lo = dir > 0 ? -from : from - (std::int64_t{limit} - 1);
  std::int64_t hi = dir > 0 ? std::int64_t{limit} - 1 - from : from;
  return {std::max<std::int64_t>(lo, 0), std::min(hi, major)};
}

// The walk's state after i steps, in closed form: the minor coordinate has
// moved round(i * minor / major) (halves up) times, and the error term is
// 2*minor - major + 2*(i*minor - major*moves). i*minor < 2^64, so the
// remainder form keeps every value in 64 bits.
struct Bresenham {
  std::int64_t minor_steps = 0;
  std::int64_t error = 0;
};
Bresenham bresenham_at(std::int64_t i, std::int64_t major, std::int64_t minor) {
  if (i == 0 || major == 0) return {0, 2 * minor - major};
  const std::uint64_t p = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(minor);
  const auto m = static_cast<std::uint64_t>(major);
  const auto q = static_cast<std::int64_t>(p / m);
  const auto r = static_cast<std::int64_t>(p % m);
  const std::int64_t up = 2 * r >= major ? 1 : 0;
  return {q + up, 2 * minor - major + 2 * (r - major * up)};
}

// The dash pattern as it stands after `steps` points.
std::uint32_t rotate8(std::uint32_t pattern, std::int64_t steps) {
  const auto n = static_cast<std::uint32_t>(steps & 7);
  return n == 0 ? pattern : ((pattern << n) | (pattern >> (8 - n))) & 255u;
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
  const std::int64_t straight = 2 * minor, diagonal = 2 * (minor - major);
  // Only the steps whose major coordinate lies on the screen can draw; a
  // line between far-away ends (up to 2^32 steps) starts at the first of
  // them with the state the walk would have reached there.
  const Steps steps = on_screen(x_major ? px : py, x_major ? sx : sy, major,
                                x_major ? dseg.scrwidth : dseg.scrheight2);
  if (steps.first <= steps.last && dseg.scrwidth != 0 && dseg.scrheight2 != 0) {
    const Bresenham at = bresenham_at(steps.first, major, minor);
    if (x_major) {
      px = static_cast<std::int32_t>(px + sx * steps.first);
      py = static_cast<std::int32_t>(py + sy * at.minor_steps);
    } else {
      py = static_cast<std::int32_t>(py + sy * steps.first);
      px = static_cast<std::int32_t>(px + sx * at.minor_steps);
    }
    std::int64_t e = at.error;
    std::uint32_t pattern = rotate8(line_pattern(colour), steps.first);
    for (std::int64_t i = steps.first;; ++i) {
      const std::uint32_t skip = (pattern >> 7) & 1u;
      pattern = ((pattern << 1) | skip) & 255u;
      if (!skip) plot(px, py, colour);
      if (i == steps.last) break;
      if (e < 0) {
        e += straight;
        if (x_major) px += sx; else py += sy;
      } else {
        e += diagonal;
        px += sx;
        py += sy;
      }
    }
  }
  dseg.penx = x;
  dseg.peny = y;
}
