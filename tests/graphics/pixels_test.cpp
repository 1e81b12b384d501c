// Points, reads and the clear at every depth class, on an in-memory screen.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "blend_rule.h"
#include "core/dseg.h"
#include "graphics/plot.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;

TEST(Points, OutsideTheDrawableAreaNothingChangesButThePenMoves) {
  fbrt::test::fresh_run_state();
  for (std::uint32_t depth : {0u, 8u, 16u, 24u, 32u}) {
    const fbrt::Addr px = fbrt::test::fake_screen(8, 4, depth);
    // The drawable area is both pages, 8 rows for a height of 4, so y = 8 is the first row outside
    // it, not y = 4.
    const std::pair<int, int> outside[] = {{-1, 0}, {8, 0}, {0, 8}, {0, -1}, {-5, -5}};
    for (auto [x, y] : outside) {
      // With 0x7F in each byte, a point written by mistake would leave something other than zero
      // at all five depths.
      intr41(x, y, 0x7F7F7F7F);
      EXPECT_EQ(dseg.penx, x);
      EXPECT_EQ(dseg.peny, y);
      EXPECT_EQ(intr44(x, y), 0);
    }
    const std::uint32_t bytes = 8 * 8 * (depth < 16 ? 1 : depth == 16 ? 2 : 4);
    for (std::uint32_t i = 0; i < bytes; ++i)
      ASSERT_EQ(fbrt::peek8(px + i), 0) << depth << " " << i;
    // The last row of page 1 is drawable.
    intr41(7, 7, 0x7F);
    EXPECT_NE(intr44(7, 7), 0) << depth;
  }
}

TEST(Points, WriteAndReadBackByClass) {
  struct Case {
    std::uint32_t depth;
    std::uint32_t before, colour, after;
  };
  // In class 0, bit 7 of the low colour byte selects exclusive or, kept to 7 bits: 0x33 ^ 0x8F =
  // 0xBC, stored as 0x3C. In class 32 full opacity hides the old pixel, but each non-zero colour
  // byte lands one lower, 0x12 as 0x11, which is why both 0xFF123456 cases agree.
  const Case cases[] = {
      {0, 0x00, 0x0F, 0x0F},
      {0, 0x33, 0x8F, (0x33 ^ 0x8F) & 127},
      {0, 0x70, 0x1FF, 0x0F},
      {0, 0x70, 0x17F, 0x7F},
      {8, 0x00, 0x12345, 0x45},
      {16, 0, 0x12345678, 0x5678},
      {24, 0, 0x123456, 0xFF123456},
      {24, 0, 0x00123456, 0xFF123456},
      {32, 0x00000000, 0xFF123456, 0xFF113355},
      {32, 0xFFFFFFFF, 0xFF123456, 0xFF113355},
      {32, 0xFF808080, 0x00000000, 0xFF7F7F7F},
      {32, 0x00646464, 0x80C8C8C8, 0xFF959595},  // 200 over 100 at 128: 149
      {32, 0x00000000, 0xFF000000, 0xFF000000},  // 0 stays 0
  };
  fbrt::test::fresh_run_state();
  for (const Case& c : cases) {
    const fbrt::Addr px = fbrt::test::fake_screen(4, 2, c.depth);
    const std::uint32_t bpp = c.depth < 16 ? 1 : c.depth == 16 ? 2 : 4;
    // Pixel (2, 1) is number 6 in rows of four, so at 16 bits it starts at byte 12.
    const fbrt::Addr at = px + (1 * 4 + 2) * bpp;
    std::memcpy(fbrt::ptr(at), &c.before, bpp);
    intr41(2, 1, static_cast<std::int32_t>(c.colour));
    EXPECT_EQ(static_cast<std::uint32_t>(intr44(2, 1)), c.after)
        << "class " << c.depth << " colour " << std::hex << c.colour;
    // Nothing next to it.
    EXPECT_EQ(intr44(1, 1), 0);
    EXPECT_EQ(intr44(3, 1), 0);
  }
}

TEST(Points, ExclusiveOrTwiceRestoresTheByte) {
  fbrt::test::fresh_run_state();
  fbrt::test::fake_screen(4, 2, 0);
  // The old bytes stay below 128 because the exclusive or drops bit 7, and a larger one could not
  // come back. 0x55 goes to 0x5A and then to 0x55 again.
  for (std::uint32_t old : {0u, 1u, 0x55u, 127u}) {
    fbrt::poke8(dseg.framebuf, old);
    intr41(0, 0, 0x8F);
    EXPECT_NE(static_cast<std::uint32_t>(intr44(0, 0)), old);
    intr41(0, 0, 0x8F);
    EXPECT_EQ(static_cast<std::uint32_t>(intr44(0, 0)), old);
  }
}

TEST(Points, BlendMatchesTheBitSerialRule) {
  // Every opacity and colour byte, over old bytes that differ per lane.
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      for (std::uint32_t o = 0; o < 256; o += 7) {
        // 7 is odd, so n * 7 modulo 256 still passes through all 256 values, and the three colour
        // lanes hold different bytes for nearly every n. A lane mixed up with its neighbour
        // therefore shows.
        const std::uint32_t colour = a << 24 | n << 16 | ((n * 7) & 255) << 8 | (255 - n);
        const std::uint32_t old =
            o << 24 | ((o + 85) & 255) << 16 | (255 - o) << 8 | ((o * 3) & 255);
        ASSERT_EQ(fbrt::blend(colour, old), fbrt::test::bit_serial_blend(colour, old))
            << std::hex << colour << " over " << old;
      }
    }
  }
}

TEST(Clear, ClearsPageZeroRowsOnly) {
  fbrt::test::fresh_run_state();
  // 16-bit rows of 8 pixels in lines of 24 bytes: 8 bytes after each row are
  // not the screen's and must survive, as must page 1.
  const fbrt::Addr px = fbrt::test::fake_screen(12, 4, 16);
  std::memset(fbrt::ptr(px), 0xAB, 12 * 8 * 2);
  // Narrows the rows to 16 bytes while the lines stay at 24, the 12 pixels the memory was made
  // for.
  dseg.scrwidth = 8;
  dseg.bytesPerLine = 24;
  intr43(3, 3);
  intr40();
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_EQ(dseg.peny, 0);
  for (std::uint32_t row = 0; row < 8; ++row) {
    for (std::uint32_t i = 0; i < 24; ++i) {
      // Page 0 is rows 0 to 3, and 8 pixels of two bytes fill bytes 0 to 15 of a line.
      const bool cleared = row < 4 && i < 16;
      EXPECT_EQ(fbrt::peek8(px + row * 24 + i), cleared ? 0 : 0xAB) << row << " " << i;
    }
  }
}

TEST(Clear, NeverLeavesTheDrawableArea) {
  fbrt::test::fresh_run_state();
  // A line length twice the row: the rows cleared stop inside the memory.
  const fbrt::Addr px = fbrt::test::fake_screen(8, 4, 8);
  std::memset(fbrt::ptr(px), 0xAB, 64);
  // The memory is 64 bytes, 8 rows of 8. In lines of 32 bytes only the rows at 0 and 32 fit, and a
  // fourth row would end at byte 104, so the clear must stop by the size of the memory and not by
  // scrheight alone.
  dseg.bytesPerLine = 32;
  dseg.scrheight = 4;
  intr40();
  for (std::uint32_t i = 0; i < 64; ++i)
    EXPECT_EQ(fbrt::peek8(px + i), (i % 32) < 8 ? 0 : 0xAB) << i;
}

}  // namespace
