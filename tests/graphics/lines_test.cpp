// Lines from the pen: the points of the line algorithm, dash patterns by
// depth class and the byte fill of horizontal lines at class 8.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;
using Points = std::set<std::pair<int, int>>;

// Draws on a 16x16 class-0 screen with exclusive-or, so a point drawn twice
// would vanish, and returns the points set.
Points line_points(int x0, int y0, int x1, int y1) {
  fbrt::test::fresh_run_state();
  fbrt::test::fake_screen(16, 8, 0);
  intr43(x0, y0);
  intr42(x1, y1, 0x81);
  Points p;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (intr44(x, y) != 0) p.insert({x, y});
  EXPECT_EQ(dseg.penx, x1);
  EXPECT_EQ(dseg.peny, y1);
  return p;
}

TEST(Lines, PointsOfTheExamples) {
  struct Case {
    int x0, y0, x1, y1;
    Points points;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {6, 6, 6, 6, {{6, 6}}},
      {3, 9, 3, 5, {{3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
      // Off-screen parts are skipped; the pen ends off-screen.
      {14, 1, 18, 1, {{14, 1}, {15, 1}}},
      {-2, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line_points(c.x0, c.y0, c.x1, c.y1), c.points)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
}

// Which of the 16 points of a horizontal line at row 1 were drawn, as bits.
std::uint32_t drawn_mask(std::uint32_t depth, std::uint32_t colour) {
  fbrt::test::fresh_run_state();
  fbrt::test::fake_screen(16, 2, depth);
  intr43(0, 1);
  intr42(15, 1, static_cast<std::int32_t>(colour));
  std::uint32_t mask = 0;
  for (int x = 0; x < 16; ++x)
    if (intr44(x, 1) != 0) mask |= 1u << x;
  return mask;
}

TEST(Lines, PatternsByClass) {
  struct Case {
    std::uint32_t depth, colour, mask;
  };
  const Case cases[] = {
      // The pattern is bits 8-15, top bit first: 0x0F draws four, skips four.
      {8, 0xF05, 0x0F0F},       {8, 0xF005, 0xF0F0},
      {8, 0x105, 0x7F7F},       {8, 0x8005, 0xFEFE},
      {8, 0x10005, 0xFFFF},  // bits above 15 are no pattern at class 8
      {0, 0xAA05, 0xAAAA},      {16, 0xF0FF1234, 0xF0F0},  // bits 24-31; bits 16-23 ignored
      {16, 0x00FF1234, 0xFFFF}, {24, 0x0F123456, 0x0F0F},
      {32, 0xF0123456, 0xFFFF},  // class 32 has no pattern: the top byte is opacity
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawn_mask(c.depth, c.colour), c.mask)
        << "class " << c.depth << std::hex << " colour " << c.colour;
}

TEST(Lines, DashedPixelsCarryTheFullColourValue) {
  fbrt::test::fresh_run_state();
  fbrt::test::fake_screen(16, 2, 16);
  intr43(0, 0);
  intr42(15, 0, static_cast<std::int32_t>(0xF0FF1234));
  EXPECT_EQ(intr44(4, 0), 0x1234);
  EXPECT_EQ(intr44(0, 0), 0);
}

TEST(Lines, HorizontalFillAtClassEightMatchesThePointByPointLine) {
  struct Case {
    int penx, peny, x, y;
  };
  const Case cases[] = {{2, 3, 10, 3}, {10, 3, 2, 3}, {0, 0, 15, 0}, {5, 15, 5, 15},
                        {-3, 2, 4, 2}, {4, 2, 20, 2}, {0, 16, 5, 16}};
  for (const Case& c : cases) {
    // Point by point at class 0 (no fill there), then the fill at class 8.
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(16, 8, 0);
    intr43(c.penx, c.peny);
    intr42(c.x, c.y, 0x2A);
    std::vector<int> expect;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) expect.push_back(intr44(x, y));
    fbrt::test::fake_screen(16, 8, 8);
    intr43(c.penx, c.peny);
    intr42(c.x, c.y, 0x2A);
    std::vector<int> got;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) got.push_back(intr44(x, y));
    EXPECT_EQ(got, expect) << c.penx << "," << c.peny << " to " << c.x;
    EXPECT_EQ(dseg.penx, c.x);
    EXPECT_EQ(dseg.peny, c.y);
  }
}

}  // namespace
