// Lines between far-away ends: the walk starts where the line reaches the
// screen, so it ends at once and draws the same pixels, dashes included, as
// the whole walk would.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kW = 40, kH = 24;  // drawable height 48: two pages

// The whole walk, every step, each point clipped: the line as defined.
void reference_line(std::vector<std::uint8_t>& px, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                    std::int64_t y1, std::uint32_t colour) {
  std::int64_t dx = x1 - x0, dy = y1 - y0;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  const bool xm = dx >= dy;
  const std::int64_t major = xm ? dx : dy, minor = xm ? dy : dx;
  std::int64_t e = 2 * minor - major;
  std::uint32_t pattern = (colour >> 8) & 255u;
  std::int64_t x = x0, y = y0;
  for (std::int64_t i = 0;; ++i) {
    const std::uint32_t skip = (pattern >> 7) & 1u;
    pattern = ((pattern << 1) | skip) & 255u;
    if (!skip && x >= 0 && y >= 0 && x < kW && y < 2 * kH) px[y * kW + x] = colour & 255u;
    if (i == major) break;
    if (e < 0) {
      e += 2 * minor;
      if (xm) x += sx; else y += sy;
    } else {
      e += 2 * (minor - major);
      x += sx;
      y += sy;
    }
  }
}

std::vector<std::uint8_t> drawn(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                std::uint32_t colour) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr memory = fbrt::test::fake_screen(kW, kH, 8);
  intr43(x0, y0);
  intr42(x1, y1, static_cast<std::int32_t>(colour));
  EXPECT_EQ(dseg.penx, x1);
  EXPECT_EQ(dseg.peny, y1);
  std::vector<std::uint8_t> px(kW * 2 * kH);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = fbrt::peek8(memory + static_cast<fbrt::Addr>(i));
  return px;
}

TEST(FarLines, SameAsTheWholeWalkForEndsAroundTheScreen) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::int32_t> coord(-400, 400);
  const std::uint32_t colours[] = {0x07, 0x5A09, 0xC30B, 0xFE0C};
  for (int n = 0; n < 3000; ++n) {
    const std::int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    const std::uint32_t colour = colours[n % 4];
    std::vector<std::uint8_t> want(kW * 2 * kH);
    reference_line(want, x0, y0, x1, y1, colour);
    ASSERT_EQ(drawn(x0, y0, x1, y1, colour), want)
        << "line (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") colour " << colour;
  }
}

struct FarCase {
  std::int32_t x0, y0, x1, y1;
  // The pixels the line has on the screen: (x, y) for x in [from, to].
  int from, to;
  int (*y_of)(int x);
};

TEST(FarLines, EndsAtTheLimitsOfThe32BitRange) {
  const FarCase cases[] = {
      {kMin, kMin, kMax, kMax, 0, 2 * kH - 1, [](int x) { return x; }},
      {kMax, kMax, kMin, kMin, 0, 2 * kH - 1, [](int x) { return x; }},
      {kMin, 5, kMax, 5, 0, kW - 1, [](int) { return 5; }},
      {kMax, 7, kMin, 7, 0, kW - 1, [](int) { return 7; }},
      // One row down over 2^32 - 41 steps: the step comes half way, at x = 20.
      {kMin + 40, 3, kMax, 4, 0, kW - 1, [](int x) { return x < 20 ? 3 : 4; }},
      {kMax, 4, kMin + 40, 3, 0, kW - 1, [](int x) { return x < 20 ? 3 : 4; }},
  };
  for (const FarCase& c : cases) {
    const auto px = drawn(c.x0, c.y0, c.x1, c.y1, 0x09);
    std::vector<std::uint8_t> want(kW * 2 * kH);
    for (int x = c.from; x <= c.to; ++x)
      if (x < static_cast<int>(kW)) want[c.y_of(x) * kW + x] = 9;
    EXPECT_EQ(px, want) << "line (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
  }
}

}  // namespace
