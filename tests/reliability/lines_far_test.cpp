// Lines between far-away ends: the walk starts where the line reaches the
// screen, so it ends at once and draws the same pixels, dashes included, as
// the whole walk would.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/dseg.h"
#include "graphics/reference_drawing.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kW = 40, kH = 24;  // drawable height 48: two pages

std::vector<std::uint8_t> drawn(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                std::uint32_t colour) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr memory = fbrt::test::fake_screen(kW, kH, 8);
  intr43(x0, y0);
  intr42(x1, y1, static_cast<std::int32_t>(colour));
  EXPECT_EQ(dseg.penx, x1);
  EXPECT_EQ(dseg.peny, y1);
  std::vector<std::uint8_t> px(kW * 2 * kH);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = fbrt::peek8(memory + static_cast<fbrt::Addr>(i));
  return px;
}

TEST(FarLines, SameAsTheWholeWalkForEndsAroundTheScreen) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<std::int32_t> coord(-400, 400);
  const std::uint32_t colours[] = {0x07, 0x5A09, 0xC30B, 0xFE0C};
  for (int n = 0; n < 3000; ++n) {
    const std::int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    const std::uint32_t colour = colours[n % 4];
    // The whole walk, every step, each point clipped: the line as defined.
    const std::vector<std::uint8_t> blank(kW * 2 * kH);
    fbrt::test::ReferenceScreen want(8, kW, 2 * kH, blank.data());
    want.line(x0, y0, x1, y1, colour);
    ASSERT_EQ(drawn(x0, y0, x1, y1, colour), want.bytes)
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
