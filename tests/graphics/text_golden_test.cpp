// A screen of text in each built-in font, compared with a golden picture:
// a title row, all codes in rows of 32 in changing colours, then a line feed
// on the window's last row that scrolls the title away, and one more line.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <string>

#include "core/dseg.h"
#include "graphics/textdev.h"
#include "support/golden.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using namespace fbrt;

void write(i32 device, const std::string& s) {
  for (unsigned char ch : s) intr8(device, ch);
}

struct Sheet {
  const char* name;
  i32 device;  // the font selector in bits 8-9
  i32 height;
};

// Background x 16 + foreground, one pair for each row of 32 codes.
constexpr i32 kRowColours[8] = {0x1F, 0x0E, 0x70, 0x0A, 0x1B, 0x4F, 0x30, 0x0D};

TEST(TextGolden, EveryCodeInEachFontThenAScroll) {
  const Sheet sheets[] = {
      {"text-font8", 0x106, 8}, {"text-font14", 0x206, 14}, {"text-font16", 6, 16}};
  for (const Sheet& s : sheets) {
    test::fresh_run_state();
    // Tall enough for the automatic choice to take the 8x16 font.
    const Addr px = test::fake_screen(256, 360, 16);
    openo6();
    // A character first, so that the window is measured in this font's rows.
    intr8(s.device, 'x');
    intr70(0, 0, 31, 8, 0, 1);
    intr69(0x1E);
    write(s.device,
          std::string("Font 8x") + std::to_string(s.height) + " \x01\x02\x03\x04\x05\x06");
    write(s.device, "\r\n");
    for (int c = 0; c < 256; ++c) {
      // Carriage return and line feed move the pen; their cells stay blank.
      if (c % 32 == 0) intr69(kRowColours[c / 32]);
      intr8(s.device, c == 10 || c == 13 ? ' ' : c);
    }
    intr69(0x4F);
    write(s.device, "\r\nscrolled \x18 \xDA\xC4\xBF \xB0\xB1\xB2\xDB");
    EXPECT_EQ(dseg.peny, 8 * s.height) << s.name;
    EXPECT_TRUE(test::matches_golden(s.name, test::render(px, 256, 360, 16))) << s.name;
  }
}

}  // namespace
