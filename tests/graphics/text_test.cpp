// The graphics text device drawing on an in-memory screen: glyphs, line ends,
// window modes, scrolling, font selection, attributes and highlighting.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "graphics/textdev.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "support/virtualfb.h"

namespace {

using namespace fbrt;

// Reads only the visible rows, up to scrheight, in row order, so two vectors are equal just when
// the visible pictures are. Changes in the drawable rows below them do not show up here.
std::vector<std::int32_t> snapshot() {
  std::vector<std::int32_t> px;
  for (u32 y = 0; y < dseg.scrheight; ++y)
    for (u32 x = 0; x < dseg.scrwidth; ++x)
      px.push_back(intr44(static_cast<i32>(x), static_cast<i32>(y)));
  return px;
}

// The cell with its top-left pixel at (x, y) shows glyph c of the font:
// foreground where a bit is set, background where it is clear.
testing::AssertionResult shows(i32 x, i32 y, Addr font, i32 h, int c, i32 fg, i32 bg) {
  for (i32 r = 0; r < h; ++r)
    for (i32 k = 0; k < 8; ++k) {
      // A glyph takes h bytes, one a row, with its leftmost pixel in bit 7. Row 5 of 'A' (65) in
      // the 16-row font is byte 65 * 16 + 5 = 1045, and k = 3 tests bit 4 of it.
      const bool set = (peek8(font + static_cast<Addr>(c * h + r)) << k) & 0x80;
      const i32 got = intr44(x + k, y + r);
      if (got != (set ? fg : bg))
        return testing::AssertionFailure()
               << "glyph " << c << " pixel (" << x + k << ", " << y + r << ") is " << got;
    }
  return testing::AssertionSuccess();
}

void write(i32 device, const std::string& s) {
  // Taken as unsigned char, so that a code above 127 reaches intr8 as itself: 0xDB as 219, where a
  // signed char would give -37.
  for (unsigned char ch : s) intr8(device, ch);
}

// Every pixel of the screen a function of its position, below 128 so that it
// serves every depth class.
std::int32_t pattern(u32 x, u32 y) { return static_cast<std::int32_t>((x * 7 + y * 13) % 127); }
// Fills down to scrheight2, past the visible rows, and leaves the pen at (0, 0), where tests that
// write straight afterwards expect their first cell.
void paint_pattern() {
  for (u32 y = 0; y < dseg.scrheight2; ++y)
    for (u32 x = 0; x < dseg.scrwidth; ++x)
      intr41(static_cast<i32>(x), static_cast<i32>(y), pattern(x, y));
  intr43(0, 0);
}

// Starts each test on a fresh 640x480 screen of 8 bits. Tests that loop over cases call SetUp or
// screen again, so that no pixel, pen or window is carried from one case to the next.
class Text : public testing::Test {
 protected:
  void SetUp() override { screen(640, 480, 8); }
  static void screen(u32 w, u32 h, u32 depth) {
    test::fresh_run_state();
    test::fake_screen(w, h, depth);
    openo6();
  }
};

// After a real mode switch on the virtual framebuffer (640x480, 8 bits).
TEST(TextAfterModeSwitch, TwoLettersThenCarriageReturnAndLineFeed) {
  // Uses no fixture: here the screen comes from the mode switch of intr45 and not from
  // fake_screen.
  test::VirtualFb fb;
  intr45(0x101);
  ASSERT_EQ(dseg.scrwidth, 640u);
  ASSERT_EQ(dseg.scrdepth, 8u);
  write(6, "AB\r\n");
  EXPECT_TRUE(shows(0, 0, dseg.pfont16, 16, 'A', 7, 0));
  EXPECT_TRUE(shows(8, 0, dseg.pfont16, 16, 'B', 7, 0));
  EXPECT_TRUE(shows(16, 0, dseg.pfont16, 16, ' ', 7, 0));
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_EQ(dseg.peny, 16);
  EXPECT_EQ(dseg.fontheight, 16);
}

TEST_F(Text, TheEightyFirstCharacterOfALineFollowsTheWindowMode) {
  struct Case {
    i32 mode;
    bool drawn;
    i32 x, y;  // where 'y' lands, when drawn
    i32 penx, peny;
  };
  // Modes 0 and 5 go on at the start of the next row, mode 1 at the start of the same row, over
  // the first 'x', and mode 2 drops the character and leaves the pen where it was.
  const Case cases[] = {
      {0, true, 0, 16, 8, 16},
      {1, true, 0, 0, 8, 0},
      {2, false, 0, 0, 640, 0},
      {5, true, 0, 16, 8, 16},
  };
  for (const Case& c : cases) {
    SetUp();
    // Columns 0-79 and rows 0-29 of 8x16 cells are the whole 640x480 screen.
    intr70(0, 0, 79, 29, c.mode, 0);
    write(6, std::string(80, 'x'));
    // The eightieth character leaves the pen at 80 * 8 = 640, beyond the last column. The wrap
    // waits for the next character, which is why 'y' is written on its own.
    ASSERT_EQ(dseg.penx, 640);
    write(6, "y");
    if (c.drawn) {
      EXPECT_TRUE(shows(c.x, c.y, dseg.pfont16, 16, 'y', 7, 0)) << "mode " << c.mode;
    } else {
      EXPECT_TRUE(shows(0, 0, dseg.pfont16, 16, 'x', 7, 0)) << "mode " << c.mode;
      EXPECT_TRUE(shows(0, 16, dseg.pfont16, 16, ' ', 7, 0)) << "mode " << c.mode;
    }
    EXPECT_EQ(dseg.penx, c.penx) << "mode " << c.mode;
    EXPECT_EQ(dseg.peny, c.peny) << "mode " << c.mode;
  }
}

// A window of columns 2-9 and rows 1-3: pixels [16, 80) x [16, 64).
TEST_F(Text, LineFeedOnTheLastRowScrollsInModeZero) {
  paint_pattern();
  intr69(0x0305);
  intr70(2, 1, 9, 3, 0, 0);
  // 48 is the top of row 3, the window's last, so a line feed from here has no row left to move
  // to.
  intr43(40, 48);
  intr8(6, 10);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const bool inside = x >= 16 && x < 80 && y >= 16 && y < 64;
      // Inside the window each pixel takes the one 16 rows below it: (20, 20) now holds
      // pattern(20, 36) = 608 % 127 = 100. The row uncovered at the bottom takes 3, the background
      // of attribute 0x0305.
      const std::int32_t want = !inside ? pattern(x, y) : y < 48 ? pattern(x, y + 16) : 3;
      ASSERT_EQ(intr44(static_cast<i32>(x), static_cast<i32>(y)), want) << x << ", " << y;
    }
  EXPECT_EQ(dseg.penx, 16);
  EXPECT_EQ(dseg.peny, 48);
}

TEST_F(Text, LineFeedOnTheLastRowOutsideModeZeroNeverScrolls) {
  struct Case {
    i32 mode;
    i32 peny;         // after the line feed
    bool next_drawn;  // a character written there
  };
  // Mode 1 returns to the window's top row. Modes 2 and 3 move on to 64, just below the window,
  // where mode 2 discards characters and mode 3 still draws them.
  const Case cases[] = {{1, 16, true}, {2, 64, false}, {3, 64, true}};
  for (const Case& c : cases) {
    SetUp();
    paint_pattern();
    intr70(2, 1, 9, 3, c.mode, 0);
    intr43(40, 48);
    const auto before = snapshot();
    intr8(6, 10);
    // The pattern differs from row to row, so even a scroll by one row would show.
    EXPECT_EQ(snapshot(), before) << "mode " << c.mode;
    EXPECT_EQ(dseg.penx, 16) << "mode " << c.mode;
    EXPECT_EQ(dseg.peny, c.peny) << "mode " << c.mode;
    write(6, "Q");
    if (c.next_drawn) {
      EXPECT_TRUE(shows(16, c.peny, dseg.pfont16, 16, 'Q', 7, 0)) << "mode " << c.mode;
      EXPECT_EQ(dseg.penx, 24) << "mode " << c.mode;
    } else {
      EXPECT_EQ(snapshot(), before) << "mode " << c.mode;
      EXPECT_EQ(dseg.penx, 16) << "mode " << c.mode;
      // Once the pen is back inside the window, characters are drawn again.
      intr43(16, 32);
      write(6, "Q");
      EXPECT_TRUE(shows(16, 32, dseg.pfont16, 16, 'Q', 7, 0));
    }
  }
}

TEST_F(Text, FontSelectorOneGivesEightPixelRowsUntilAnotherIsUsed) {
  write(0x106, "A\n");
  EXPECT_TRUE(shows(0, 0, dseg.pfont8, 8, 'A', 7, 0));
  EXPECT_EQ(dseg.fontheight, 8);
  EXPECT_EQ(dseg.peny, 8);
  // Window clearing and highlighting now work in 8-pixel rows.
  intr69(0x0400);
  // In 8-pixel rows, row 1 and columns 0-1 are pixels [0, 16) x [8, 16). The checks read the
  // corners of that area and the rows just above and below it.
  intr70(0, 1, 1, 1, 0, 1);
  EXPECT_EQ(intr44(0, 7), 0);
  EXPECT_EQ(intr44(15, 8), 4);
  EXPECT_EQ(intr44(15, 15), 4);
  EXPECT_EQ(intr44(0, 16), 0);
  EXPECT_EQ(dseg.peny, 8);
  intr72(0, 2, 0, 2, 0x0500);
  EXPECT_EQ(intr44(0, 16), 5);
  EXPECT_EQ(intr44(0, 23), 5);
  EXPECT_EQ(intr44(0, 24), 0);
  // Selector 0 chooses by screen height again, and at 480 rows that is the 8x16 font.
  write(6, "B");
  EXPECT_EQ(dseg.fontheight, 16);
}

TEST_F(Text, FontSelectorPicksTheFont) {
  struct Case {
    i32 device;
    u32 height;  // of the screen
    i32 font_height;
  };
  // Selector 0 takes 8 rows up to a height of 200, 14 up to 352 and 16 above, so both sides of
  // each limit are tried. Selectors 1 and 2 keep their font whatever the height.
  const Case cases[] = {
      {6, 200, 8},      {6, 201, 14},     {6, 352, 14},     {6, 353, 16},    {0x106, 480, 8},
      {0x206, 480, 14}, {0x306, 480, 14}, {0x206, 200, 14}, {0x106, 352, 8},
  };
  for (const Case& c : cases) {
    screen(320, c.height, 8);
    write(c.device, "g");
    const Addr font = c.font_height == 8    ? dseg.pfont8
                      : c.font_height == 14 ? dseg.pfont14
                                            : dseg.pfont16;
    EXPECT_EQ(dseg.fontheight, c.font_height) << c.device << " at " << c.height;
    EXPECT_TRUE(shows(0, 0, font, c.font_height, 'g', 7, 0)) << c.device << " at " << c.height;
  }
}

TEST_F(Text, ControlCharactersDrawTheirGlyphs) {
  paint_pattern();
  const int codes[] = {7, 8, 9, 12, 27, 127};
  for (int c : codes) intr8(6, c);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(shows(8 * i, 0, dseg.pfont16, 16, codes[i], 7, 0));
  // Six codes move the pen 6 * 8 = 48 pixels: backspace and tab advance by one cell like a letter.
  EXPECT_EQ(dseg.penx, 48);
  EXPECT_EQ(dseg.peny, 0);
}

TEST_F(Text, EqualColoursAtClassZeroDrawByExclusiveOr) {
  screen(640, 480, 0);
  paint_pattern();
  const auto before = snapshot();
  intr69(0x77);
  // The closing carriage return puts the pen back at column 0, so that the second "Hi!" falls on
  // the same cells and undoes the first.
  write(6, "Hi!\r");
  const auto once = snapshot();
  EXPECT_NE(once, before);
  // Set pixels are the exclusive-or of 7 and the old value; clear ones untouched.
  const bool set = (peek8(dseg.pfont16 + 'H' * 16 + 5) & 0x80) != 0;
  // pattern(0, 5) is 65, which becomes 65 ^ 7 = 70 if the glyph's bit is set.
  EXPECT_EQ(intr44(0, 5), set ? (pattern(0, 5) ^ 7) : pattern(0, 5));
  write(6, "Hi!");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Text, ClassThirtyTwoResetAttributeDrawsGreyOverADarkenedBackground) {
  screen(64, 32, 32);
  EXPECT_EQ(dseg.attrib, 0xFFAAAAAAu);
  // Stored directly: a point at class 32 blends.
  for (Addr i = 0; i < 64 * 64; ++i) poke32(dseg.framebuf + 4 * i, 0xFF808080u);
  write(6, "A");
  // The background is 0, and blending it over 0x80 leaves 0x7F in each colour byte, so the old
  // picture stays visible behind the text.
  EXPECT_TRUE(shows(0, 0, dseg.pfont8, 8, 'A', static_cast<i32>(0xFFA9A9A9u),
                    static_cast<i32>(0xFF7F7F7Fu)));
  EXPECT_EQ(intr44(8, 0), static_cast<i32>(0xFF808080u));
  // Clearing the window does not erase either: it darkens by one level.
  intr70(1, 0, 1, 0, 0, 1);
  EXPECT_EQ(intr44(8, 0), static_cast<i32>(0xFF7F7F7Fu));
  EXPECT_EQ(intr44(16, 0), static_cast<i32>(0xFF808080u));
}

TEST_F(Text, HighlightTakesTheBottomRightPixelAsTheOldBackground) {
  // The literal is split because 'A' is a hexadecimal digit and would otherwise be read as part of
  // the \xDB escape.
  write(6,
        "\xDB"
        "A");
  const auto cell = [](i32 x0, i32 fg_if_set, i32 fg_if_clear, int c) {
    return shows(x0, 0, dseg.pfont16, 16, c, fg_if_set, fg_if_clear);
  };
  // One cell of the full block: its corner is a glyph pixel, so all of it
  // was "background" and takes the new background.
  intr72(0, 0, 0, 0, 0x0102);
  EXPECT_TRUE(cell(0, 1, 1, 0xDB));
  // Over both cells the corner is the blank corner of A.
  intr72(0, 0, 1, 0, 0x0304);
  // The corner pixel is 0, so pixels of 0 become 3 and all others 4, whatever they held: the
  // block's 1 from the first call and the 7 of A alike.
  EXPECT_TRUE(cell(0, 4, 4, 0xDB));
  EXPECT_TRUE(cell(8, 4, 3, 'A'));
}

TEST_F(Text, HighlightCornersInEitherOrderRecolourTheSameCells) {
  const i32 corners[][4] = {{1, 1, 3, 2}, {3, 1, 1, 2}, {1, 2, 3, 1}, {3, 2, 1, 1}};
  std::vector<std::int32_t> first;
  for (const auto& k : corners) {
    SetUp();
    write(6, "\r\n ABCD\r\n EFGH");
    // A pen position off the cell grid, to show that highlighting leaves the pen alone.
    intr43(123, 45);
    intr72(k[0], k[1], k[2], k[3], 0x0106);
    EXPECT_EQ(dseg.penx, 123);
    EXPECT_EQ(dseg.peny, 45);
    EXPECT_TRUE(shows(8, 16, dseg.pfont16, 16, 'A', 6, 1));
    EXPECT_TRUE(shows(24, 32, dseg.pfont16, 16, 'G', 6, 1));
    EXPECT_TRUE(shows(32, 16, dseg.pfont16, 16, 'D', 7, 0));
    EXPECT_TRUE(shows(0, 16, dseg.pfont16, 16, ' ', 7, 0));
    // The picture from the first order of corners is the reference for the other three.
    if (first.empty())
      first = snapshot();
    else
      EXPECT_EQ(snapshot(), first);
  }
}

TEST_F(Text, WindowSetsBoundsClearsWithTheBackgroundAndHomesThePen) {
  paint_pattern();
  intr69(0x0900);
  intr70(1, 2, 2, 2, 7, 1);
  EXPECT_EQ(dseg.windx0, 1);
  EXPECT_EQ(dseg.windy1, 2);
  EXPECT_EQ(dseg.windmode, 7);
  EXPECT_EQ(dseg.penx, 8);
  EXPECT_EQ(dseg.peny, 32);
  // The range reaches two pixels beyond the window [8, 24) x [32, 48) on each side, so clearing
  // too much is caught as well as too little.
  for (u32 y = 30; y < 50; ++y)
    for (u32 x = 6; x < 26; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 32 && y < 48;
      ASSERT_EQ(intr44(static_cast<i32>(x), static_cast<i32>(y)), inside ? 9 : pattern(x, y));
    }
  // Without clear nothing is drawn.
  const auto before = snapshot();
  intr70(0, 0, 3, 3, 0, 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Text, WindowOffTheScreenDrawsNothingAndStillMovesThePen) {
  const auto before = snapshot();
  intr70(-5, 1000, 200, 2000, 0, 1);
  EXPECT_EQ(snapshot(), before);
  // The pen goes to the window's first cell unclipped: -5 * 8 = -40 and 1000 * 16 = 16000.
  EXPECT_EQ(dseg.penx, -40);
  EXPECT_EQ(dseg.peny, 16000);
}

TEST_F(Text, TextOutputStopsAtZeroOrMarkedSpace) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::vector<int> drawn;
  };
  // 0xA0 ends the text without being drawn, while 0xC1 is drawn: bit 7 alone does not end a text.
  const Case cases[] = {
      {{'a', 'b', 0, 'c'}, {'a', 'b'}},
      {{'a', 0xA0, 'c', 0}, {'a'}},
      {{'a', 0xC1, 0}, {'a', 0xC1}},
      {{0}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    const Addr text = addr(dseg.pbuf);
    // Filled after SetUp, since pbuf is part of the run state that SetUp renews.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) dseg.pbuf[i] = c.bytes[i];
    intr71(0x106, text);
    EXPECT_EQ(dseg.nowdev, 0x106);
    EXPECT_EQ(dseg.penx, static_cast<i32>(8 * c.drawn.size()));
    for (std::size_t i = 0; i < c.drawn.size(); ++i)
      EXPECT_TRUE(shows(static_cast<i32>(8 * i), 0, dseg.pfont8, 8, c.drawn[i], 7, 0));
  }
}

TEST_F(Text, OutputResetByDepthAndTheWholeScreenWindow) {
  struct Case {
    u32 w, h, depth;
    u32 attrib;
    i32 windx1, windy1;
  };
  // The last column is w / 8 - 1 and the last row h / font height - 1, with a partial row left
  // out: 600 / 16 is 37, so 36. The font height follows the screen, not the selector in 0x306,
  // whose 14 rows would give 33 instead of 29 at 480.
  const Case cases[] = {
      {640, 480, 8, 7, 79, 29},
      {800, 600, 16, 7, 99, 36},
      {320, 200, 0, 7, 39, 24},
      {1024, 768, 24, 0xFFAAAAAA, 127, 47},
      {1280, 720, 32, 0xFFAAAAAA, 159, 44},
  };
  for (const Case& c : cases) {
    test::fresh_run_state();
    test::fake_screen(c.w, c.h, c.depth);
    // Moves window, mode and pen away from their reset values, so that the zeros below can only
    // come from intr14.
    intr70(3, 3, 4, 4, 2, 0);
    intr43(50, 60);
    intr14(0x306);
    EXPECT_EQ(dseg.attrib, c.attrib) << c.w;
    EXPECT_EQ(dseg.windx0, 0);
    EXPECT_EQ(dseg.windy0, 0);
    EXPECT_EQ(dseg.windx1, c.windx1) << c.w;
    EXPECT_EQ(dseg.windy1, c.windy1) << c.w;
    EXPECT_EQ(dseg.windmode, 0);
    EXPECT_EQ(dseg.penx, 0);
    EXPECT_EQ(dseg.peny, 0);
  }
}

TEST_F(Text, WholeScreenWindowWithAFontHeightOfZeroIsADivisionByZero) {
  dseg.traps = 0;
  intr92(0, dseg.pfont8);
  intr14(6);
  EXPECT_EQ(dseg.errnum, 1);
  // The failed division yields 0x7FFFFFFF, and the last row is one less, as for any other height.
  EXPECT_EQ(dseg.windy1, 0x7FFFFFFE);
}

}  // namespace
