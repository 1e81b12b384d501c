// Straight lines from the pen: Bresenham's algorithm with a dash pattern from
// the colour value, clipped once against the drawable area and then walked
// through memory by the screen's depth class; an undashed horizontal line is
// one run.
#include <fbrt/intrinsics.h>

#include <algorithm>
#include <cstring>

#include "core/dseg.h"
#include "display/damage.h"
#include "graphics/depth.h"
#include "graphics/plot.h"
#include "graphics/screen.h"

namespace fbrt {

namespace {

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

// The steps [first, last] of a walk, empty when first > last.
struct Steps {
  std::int64_t first = 0;
  std::int64_t last = -1;
};

// The steps of a walk from `from` in direction `dir` whose coordinate, moved
// by moves(i), lies in [0, limit). The coordinate only ever moves one way, so
// they are one run of steps; its ends are found by halving within `within`.
template <class Moves>
Steps inside(std::int64_t from, std::int32_t dir, std::uint32_t limit, Steps within, Moves moves) {
  // The moves that keep the coordinate inside.
  const std::int64_t lo = dir > 0 ? -from : from - (std::int64_t{limit} - 1);
  const std::int64_t hi = dir > 0 ? std::int64_t{limit} - 1 - from : from;
  if (within.first > within.last || moves(within.first) > hi || moves(within.last) < lo) return {};
  // The first step with moves >= lo, and the last with moves <= hi; a line
  // that stays inside needs neither search.
  std::int64_t a = within.first, c = within.last;
  if (moves(a) < lo) {
    std::int64_t b = c;
    while (a < b) {
      const std::int64_t mid = a + (b - a) / 2;
      if (moves(mid) >= lo)
        b = mid;
      else
        a = mid + 1;
    }
  }
  if (moves(c) > hi) {
    std::int64_t d = a;
    while (d < c) {
      const std::int64_t mid = d + (c - d + 1) / 2;
      if (moves(mid) <= hi)
        d = mid;
      else
        c = mid - 1;
    }
  }
  return {a, c};
}

// The dash pattern as it stands after `steps` points.
std::uint32_t rotate8(std::uint32_t pattern, std::int64_t steps) {
  const auto n = static_cast<std::uint32_t>(steps & 7);
  return n == 0 ? pattern : ((pattern << n) | (pattern >> (8 - n))) & 255u;
}

// An undashed line along one row: its drawable part is one run. The pixels
// are the same whichever way the walk would go.
void horizontal_run(const DepthClass& cls, std::int32_t x0, std::int32_t x1, std::int32_t y,
                    std::uint32_t colour) {
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2) return;
  const std::int64_t from = std::max<std::int32_t>(std::min(x0, x1), 0);
  const std::int64_t to = std::min<std::int64_t>(std::max(x0, x1), std::int64_t{dseg.scrwidth} - 1);
  if (from > to) return;
  cls.run(static_cast<std::uint32_t>(from), uy, static_cast<std::uint32_t>(to - from + 1), colour);
}

// At class 8 an undashed line inside the screen along one row is the byte
// fill of intr101, made straight from intr42: the clock's boxes are rows of
// these, and each costs little more than the call. The test leaves the
// fill as intr42's last call, so that the line needs no stack frame.
inline bool is_byte_fill(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto upx = static_cast<std::uint32_t>(dseg.penx);
  return dseg.scrdepth == 8 && y == dseg.peny && (colour & 0xFF00u) == 0 &&
         static_cast<std::uint32_t>(y) < dseg.scrheight2 &&
         static_cast<std::uint32_t>(x) < dseg.scrwidth && upx < dseg.scrwidth;
}

// Every other line: only the steps whose both coordinates lie on the screen
// draw. A line between far-away ends (up to 2^32 steps) starts at the first
// of them with the state the walk would have reached there, and stops at
// the last.
[[gnu::noinline]] void walk_line(const DepthClass& cls, std::int32_t px, std::int32_t py,
                                 std::int32_t x, std::int32_t y, std::uint32_t colour,
                                 std::uint32_t pattern) {
  const std::uint32_t width = dseg.scrwidth, height = dseg.scrheight2;
  if (width == 0 || height == 0) return;
  // Differences in 64 bits: the pen and the end may be any 32-bit values.
  std::int64_t dx = std::int64_t{x} - px, dy = std::int64_t{y} - py;
  const std::int32_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  const bool x_major = dx >= dy;
  const std::int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const std::int32_t from_major = x_major ? px : py, from_minor = x_major ? py : px;
  const std::int32_t dir_major = x_major ? sx : sy, dir_minor = x_major ? sy : sx;
  Steps steps = inside(from_major, dir_major, x_major ? width : height, Steps{0, major},
                       [](std::int64_t i) { return i; });
  steps = inside(from_minor, dir_minor, x_major ? height : width, steps,
                 [major, minor](std::int64_t i) {
                   return i == major ? minor : bresenham_at(i, major, minor).minor_steps;
                 });
  if (steps.first > steps.last) return;
  const Bresenham at = bresenham_at(steps.first, major, minor);
  const std::int64_t along = steps.first, across = at.minor_steps;
  Walk w;
  w.x = static_cast<std::uint32_t>(px + sx * (x_major ? along : across));
  w.y = static_cast<std::uint32_t>(py + sy * (x_major ? across : along));
  w.last = static_cast<std::uint32_t>(steps.last - steps.first);
  w.sx = sx;
  w.sy = sy;
  w.x_major = x_major;
  w.error = at.error;
  w.straight = 2 * minor;
  w.diagonal = 2 * (minor - major);
  w.pattern = rotate8(pattern, steps.first);
  w.colour = colour;
  // The rows from the first drawable point to the last.
  const std::int64_t last_across =
      steps.last == major ? minor : bresenham_at(steps.last, major, minor).minor_steps;
  const auto y_last = static_cast<std::uint32_t>(py + sy * (x_major ? last_across : steps.last));
  detail::changed_rows(std::min(w.y, y_last), (w.y > y_last ? w.y - y_last : y_last - w.y) + 1);
  cls.walk(w);
}

[[gnu::noinline, gnu::cold]] void line_after_choosing(std::int32_t x, std::int32_t y,
                                                      std::int32_t colour) {
  choose_depth_class();
  intr42(x, y, colour);
}

}  // namespace

}  // namespace fbrt

extern "C" void intr42(std::int32_t x, std::int32_t y, std::int32_t colour_value) {
  using namespace fbrt;
  if (is_byte_fill(x, y, static_cast<std::uint32_t>(colour_value))) {
    const auto ux = static_cast<std::uint32_t>(x), upx = static_cast<std::uint32_t>(dseg.penx);
    const std::uint32_t from = ux < upx ? ux : upx, to = ux < upx ? upx : ux;
    dseg.penx = x;
    // Only the bytes stored matter, not the order or width of the stores:
    // the whole run is one call of the C library's fill.
    std::memset(ptr(pixel_addr(from, static_cast<std::uint32_t>(y), 1)),
                static_cast<std::uint8_t>(colour_value), to - from + 1);
    return detail::changed_row(static_cast<std::uint32_t>(y));
  }
  const detail::ChosenClass* chosen = current_choice();
  if (!chosen) [[unlikely]]
    return line_after_choosing(x, y, colour_value);
  const DepthClass& cls = *chosen->cls;
  const auto colour = static_cast<std::uint32_t>(colour_value);
  const std::uint32_t pattern = (colour >> cls.pattern_shift) & cls.pattern_mask;
  const std::int32_t px = dseg.penx, py = dseg.peny;
  dseg.penx = x;
  dseg.peny = y;
  if (y == py && pattern == 0) return horizontal_run(cls, px, x, y, colour);
  walk_line(cls, px, py, x, y, colour, pattern);
}
