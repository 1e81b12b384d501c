// Copying pictures onto the screen, and clipping copies that break the
// limits so that nothing outside the drawable area is written.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/dseg.h"
#include "core/heap.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;

// A picture of width x height pixels in the heap, bytes numbered 1, 2, ...
fbrt::Addr picture(std::uint32_t bytes) {
  const fbrt::Addr p = fbrt::heaplo() + 0x1000;
  for (std::uint32_t i = 0; i < bytes; ++i) fbrt::poke8(p + i, (i % 251) + 1);
  return p;
}

// The screen's bytes, both pages.
std::vector<std::uint8_t> screen(std::uint32_t bytes) {
  const auto* p = fbrt::ptr<std::uint8_t>(dseg.framebuf);
  return {p, p + bytes};
}

TEST(BlockCopy, CopiesRowsToTheirPlaces) {
  struct Case {
    std::uint32_t depth;
    std::int32_t x, y, width, height;
  };
  // Screen 64 x 8 (two pages of 4 rows).
  const Case cases[] = {
      {8, 0, 0, 32, 2},  {32, 0, 0, 8, 1},
      {32, 8, 3, 8, 2},  {16, 16, 4, 16, 4},  // page 1 starts at row 4
      {8, 32, 7, 32, 1},
  };
  for (const Case& c : cases) {
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(64, 4, c.depth);
    const std::uint32_t b = c.depth < 16 ? 1 : c.depth == 16 ? 2 : 4;
    const std::uint32_t total = 64 * 8 * b;
    const fbrt::Addr pic = picture(static_cast<std::uint32_t>(c.width * c.height) * b);
    intr43(1, 2);
    intr81(c.x, c.y, c.width, c.height, pic, 0);
    EXPECT_EQ(dseg.image, static_cast<std::int32_t>(pic));
    EXPECT_EQ(dseg.imagehi, c.height);
    EXPECT_EQ(dseg.penx, 1);
    const auto got = screen(total);
    std::vector<std::uint8_t> want(total, 0);
    for (std::int32_t row = 0; row < c.height; ++row)
      for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(c.width) * b; ++i)
        want[((c.y + row) * 64 + c.x) * b + i] = fbrt::peek8(pic + row * c.width * b + i);
    EXPECT_EQ(got, want) << "class " << c.depth << " at " << c.x << "," << c.y;
  }
}

TEST(BlockCopy, ACopyBreakingTheLimitsIsClippedToTheDrawableArea) {
  struct Case {
    std::int32_t x, y, width, height;
  };
  const Case cases[] = {
      {40, 0, 32, 2},                   // past the right edge: must not wrap into the next row
      {0, 6, 32, 4},                    // past the last row of page 1
      {-8, -1, 32, 3},                  // above and left of the screen
      {3, 1, 5, 2},                     // a row length that is no multiple of 32 bytes
      {60, 7, 32, 32}, {64, 0, 32, 1},  // wholly outside
      {0, 0, 0, 3},                     // empty
      {0, 0, 8, -2},
  };
  for (const Case& c : cases) {
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(64, 4, 8);
    const fbrt::Addr pic = picture(32 * 32);
    intr81(c.x, c.y, c.width, c.height, pic, 0);
    const auto got = screen(64 * 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        const bool inside = c.width > 0 && c.height > 0 && x >= c.x && x < c.x + c.width &&
                            y >= c.y && y < c.y + c.height;
        const std::uint8_t want =
            inside ? fbrt::peek8(pic + static_cast<fbrt::Addr>((y - c.y) * c.width + (x - c.x)))
                   : 0;
        ASSERT_EQ(got[y * 64 + x], want) << c.x << "," << c.y << " " << c.width << "x" << c.height
                                         << " at pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
