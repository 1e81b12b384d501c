// The terminal as the console shows it: each cell the library's own 8x16
// glyph in the console's colours, the cursor an underline of two rows that
// the program can hide, and only what changed drawn again.
#include "console_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/fonts_data.h"

namespace {

using fbvnc::ConsoleScreen;

constexpr std::uint32_t kWidth = 160, kHeight = 64;  // 20 x 4 cells

struct Screen {
  ConsoleScreen console{kWidth, kHeight, nullptr};
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0x123456);

  void write(const std::string& s) { console.write(s.data(), s.size()); }
  // Whether cell (row, column) shows code page 437 glyph `code` in `fg` on
  // `bg`, its last `cursor_rows` rows all foreground.
  ::testing::AssertionResult shows(std::uint32_t row, std::uint32_t column, unsigned code,
                                   std::uint32_t fg, std::uint32_t bg,
                                   std::uint32_t cursor_rows = 0) const {
    for (std::uint32_t y = 0; y < 16; ++y) {
      const std::uint8_t bits = y >= 16 - cursor_rows ? 0xFF : fbrt::font16_data[code * 16 + y];
      for (std::uint32_t x = 0; x < 8; ++x) {
        const std::uint32_t want = (bits & (0x80 >> x)) ? fg : bg;
        const std::uint32_t got = pixels[(row * 16 + y) * kWidth + column * 8 + x];
        if (got != want)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of the cell is "
                                               << std::hex << got << ", not " << want;
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST(ConsoleScreen, CellsAreTheLibrarysGlyphsInTheConsolesColours) {
  Screen s;
  EXPECT_EQ(s.console.columns(), 20u);
  EXPECT_EQ(s.console.rows(), 4u);
  s.write("\x1b[2J\x1b[1;1HA\x1b[31mr\x1b[1mb\x1b[0;7mv\x1b[0m\xe2\x96\x88\xe2\x98\x83");
  s.console.draw_all(s.pixels.data());
  EXPECT_TRUE(s.shows(0, 0, 'A', 0xAAAAAA, 0));
  EXPECT_TRUE(s.shows(0, 1, 'r', 0xAA0000, 0));
  EXPECT_TRUE(s.shows(0, 2, 'b', 0xFF5555, 0));     // bold is bright
  EXPECT_TRUE(s.shows(0, 3, 'v', 0, 0xAAAAAA));     // reverse
  EXPECT_TRUE(s.shows(0, 4, 219, 0xAAAAAA, 0));     // U+2588, the full block
  EXPECT_TRUE(s.shows(0, 5, '?', 0xAAAAAA, 0));     // no glyph: the snowman
  EXPECT_TRUE(s.shows(0, 6, ' ', 0xAAAAAA, 0, 2));  // the cursor
  EXPECT_TRUE(s.shows(3, 19, ' ', 0xAAAAAA, 0));
}

TEST(ConsoleScreen, TheCursorFollowsAndHidesAndOnlyChangesAreDrawn) {
  Screen s;
  s.console.draw_all(s.pixels.data());
  EXPECT_TRUE(s.shows(0, 0, ' ', 0xAAAAAA, 0, 2));
  s.write("\x1b[3;5Hx");
  auto drawn = s.console.draw_changes(s.pixels.data());
  EXPECT_TRUE(s.shows(0, 0, ' ', 0xAAAAAA, 0));
  EXPECT_TRUE(s.shows(2, 4, 'x', 0xAAAAAA, 0));
  EXPECT_TRUE(s.shows(2, 5, ' ', 0xAAAAAA, 0, 2));
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].y, 0u);
  EXPECT_EQ(drawn[0].width, 8u);
  EXPECT_EQ(drawn[1].y, 32u);
  EXPECT_EQ(drawn[1].x, 32u);
  EXPECT_EQ(drawn[1].width, 16u);
  // As the library hides it for a graphics mode.
  s.write("\x1b[?25l");
  s.console.draw_changes(s.pixels.data());
  EXPECT_TRUE(s.shows(2, 5, ' ', 0xAAAAAA, 0));
  EXPECT_TRUE(s.console.draw_changes(s.pixels.data()).empty());
}

TEST(ConsoleScreen, AQueryIsAnsweredAsInput) {
  std::string answered;
  ConsoleScreen c(kWidth, kHeight, [&](const char* b, std::size_t n) { answered.append(b, n); });
  c.write("\x1b[2;3H\x1b[6n", 10);
  EXPECT_EQ(answered, "\x1b[2;3R");
}

}  // namespace
