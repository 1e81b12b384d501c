// The drawn mouse pointer on an in-memory screen: its shape and colours, the
// pixels under it saved and put back, and following the mouse.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "system/mouse_arrow.h"
#include "system/mouse_fifo.h"

namespace {

using fbrt::dseg;
using fbrt::test::kArrow;

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }

  // A screen with a different value in nearly every pixel, so that a pixel
  // put back in the wrong place shows; written raw, as a picture copy or a
  // blend would leave it.
  void screen(std::uint32_t w, std::uint32_t h, std::uint32_t depth) {
    const fbrt::Addr memory = fbrt::test::fake_screen(w, h, depth);
    for (std::uint32_t y = 0; y < dseg.scrheight2; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto v = static_cast<std::uint32_t>(background(x, y));
        const std::uint32_t i = y * w + x;
        if (depth < 16)
          fbrt::poke8(memory + i, v);
        else if (depth == 16)
          fbrt::poke16(memory + 2 * i, v);
        else
          fbrt::poke32(memory + 4 * i, static_cast<std::int32_t>(v));
      }
    ASSERT_EQ(intr85(), -1);
  }
  // The pixel as it reads back at the current depth.
  std::int32_t background(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t v = x * 7 + y * 13 + 1;
    return static_cast<std::int32_t>(dseg.scrdepth < 16    ? v & 0x7F
                                     : dseg.scrdepth == 16 ? v & 0xFFFF
                                                           : 0xFF000000u | (v * 0x10101u));
  }
  std::vector<std::uint8_t> memory() const {
    const std::uint32_t bpp = dseg.scrdepth < 16 ? 1 : dseg.scrdepth == 16 ? 2 : 4;
    const auto* p = fbrt::ptr<std::uint8_t>(dseg.framebuf);
    return {p, p + std::size_t{dseg.scrwidth} * dseg.scrheight2 * bpp};
  }
  // Every pixel of the pointer's rectangle at (x0, y0): the arrow over the
  // background.
  void expect_arrow_at(std::int32_t x0, std::int32_t y0, std::int32_t fill,
                       std::int32_t outline = 0) const {
    for (int r = 0; r < 21; ++r)
      for (int c = 0; c < 12; ++c) {
        const std::int32_t x = x0 + c, y = y0 + r;
        const char ch = kArrow[r][c];
        const bool outside = static_cast<std::uint32_t>(x) >= dseg.scrwidth ||
                             static_cast<std::uint32_t>(y) >= dseg.scrheight2;
        const std::int32_t want =
            outside     ? 0
            : ch == '#' ? outline
            : ch == '.' ? fill
                        : background(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        ASSERT_EQ(intr44(x, y), want) << "row " << r << " column " << c;
      }
  }
  fbrt::test::MouseFifo fifo;
};

struct FillCase {
  std::uint32_t depth;
  std::uint32_t fill, outline;  // as read back
};

TEST_F(Pointer, ShapeAndFillColourByDepth) {
  const FillCase cases[] = {
      {0, 31, 0},
      {8, 31, 0},
      {16, 0xFFFF, 0},
      {24, 0xFFFFFFFF, 0xFF000000},
      // Blended at full opacity: each byte one below the colour's.
      {32, 0xFFFEFEFE, 0xFF000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    screen(64, 48, c.depth);
    intr77(1);
    EXPECT_EQ(dseg.mouseptron, 1);
    expect_arrow_at(32, 24, static_cast<std::int32_t>(c.fill),
                    static_cast<std::int32_t>(c.outline));
    // The pen is left at the hot spot.
    EXPECT_EQ(dseg.penx, 32);
    EXPECT_EQ(dseg.peny, 24);
  }
}

TEST_F(Pointer, ShowThenHideRestoresEveryPixel) {
  for (std::uint32_t depth : {8u, 16u, 32u}) {
    SCOPED_TRACE(depth);
    screen(80, 60, depth);
    const auto before = memory();
    intr77(1);
    ASSERT_NE(memory(), before);
    intr77(0);
    EXPECT_EQ(dseg.mouseptron, 0);
    EXPECT_EQ(memory(), before);
    EXPECT_EQ(dseg.penx, 40);
    EXPECT_EQ(dseg.peny, 30);
    // Hiding a hidden pointer changes nothing.
    intr43(1, 2);
    intr77(0);
    EXPECT_EQ(memory(), before);
    EXPECT_EQ(dseg.penx, 1);
  }
}

TEST_F(Pointer, ClippedAtTheEdgesAndStillRestored) {
  screen(80, 60, 16);
  const auto before = memory();
  // To the right edge and into page 1, below the visible screen.
  fifo.move(200, -200);
  intr86();
  intr77(1);
  EXPECT_EQ(dseg.mousex, 80);
  EXPECT_EQ(dseg.mousey, 60);
  EXPECT_EQ(memory(), before);  // every pixel of the arrow lies beyond x 79
  intr77(0);
  // Partly visible: five columns on screen.
  fifo.move(-5, 0);
  intr78();
  intr77(1);
  expect_arrow_at(75, 60, 0xFFFF);
  intr77(0);
  EXPECT_EQ(memory(), before);
}

TEST_F(Pointer, ShowingTwiceDrawsOnce) {
  screen(64, 48, 8);
  const auto before = memory();
  intr77(1);
  // A pixel changed under the shown pointer is not drawn over again.
  intr41(33, 26, 99);
  intr77(5);
  EXPECT_EQ(intr44(33, 26), 99);
  EXPECT_EQ(dseg.mouseptron, 1);
  intr41(33, 26, 31);
  intr77(0);
  EXPECT_EQ(memory(), before);
}

TEST_F(Pointer, FollowingTheMouse) {
  screen(64, 48, 8);
  const auto before = memory();
  intr77(1);
  // No movement: nothing is drawn, the pen stays where it was put.
  intr41(33, 26, 99);
  intr43(3, 4);
  intr78();
  EXPECT_EQ(intr44(33, 26), 99);
  EXPECT_EQ(dseg.penx, 3);
  intr41(33, 26, 31);
  // Right 10 and down 6 (mouse y counts upward).
  fifo.move(10, -6);
  intr78();
  EXPECT_EQ(dseg.mousex, 42);
  EXPECT_EQ(dseg.mousey, 30);
  EXPECT_EQ(dseg.penx, 42);
  EXPECT_EQ(dseg.peny, 30);
  expect_arrow_at(42, 30, 31);
  // The old place is background again where the new arrow does not cover it.
  EXPECT_EQ(intr44(32, 24), background(32, 24));
  EXPECT_EQ(intr44(33, 26), background(33, 26));
  intr77(0);
  EXPECT_EQ(memory(), before);
}

TEST_F(Pointer, HiddenPointerFollowsNothing) {
  screen(64, 48, 8);
  const auto before = memory();
  fifo.move(-4, 3);
  intr78();
  EXPECT_EQ(dseg.micex, 28);
  EXPECT_EQ(dseg.micey_, 21);
  EXPECT_EQ(dseg.mousex, 32);
  EXPECT_EQ(dseg.mousey, 24);
  EXPECT_EQ(memory(), before);
  // Shown later, it appears where the mouse is on the screen.
  intr77(1);
  expect_arrow_at(28, 21, 31);
  intr77(0);
  EXPECT_EQ(memory(), before);
}

TEST_F(Pointer, SaveAreaIsTheWholeRectangle) {
  screen(64, 48, 16);
  intr77(1);
  const std::uint32_t* saved = fbrt::ptr<std::uint32_t>(dseg.pmousebg);
  EXPECT_EQ(saved, fbrt::statics.mousebg);
  for (std::uint32_t r = 0; r < 21; ++r)
    for (std::uint32_t c = 0; c < 12; ++c)
      ASSERT_EQ(saved[r * 12 + c], static_cast<std::uint32_t>(background(32 + c, 24 + r)) & 0xFFFF)
          << r << " " << c;
}

}  // namespace
