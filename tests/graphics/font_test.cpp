// The built-in fonts and the font intrinsics.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "graphics/textdev.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using namespace fbrt;

struct BuiltIn {
  const char* name;
  const std::uint8_t* glyphs;
  int height;
  std::vector<std::uint8_t> letter_a;
};

std::vector<BuiltIn> built_in() {
  test::fresh_run_state();
  // clang-format off
  return {
      {"8x8", statics.font8, 8, {0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00}},
      // No console font has an 8x14 A in the narrow shape 0x30, 0x78, 0xCC,
      // 0xCC, 0xCC, 0xFC, ...; this is their VGA one, a pixel wider and a
      // row taller.
      {"8x14", statics.font14, 14,
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00}},
      {"8x16", statics.font16, 16,
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00,
        0x00, 0x00}},
  };
  // clang-format on
}

TEST(Font, BlankFullAndInkedCodes) {
  for (const BuiltIn& f : built_in()) {
    for (int c = 0; c < 256; ++c) {
      int ink = 0;
      for (int r = 0; r < f.height; ++r) ink += __builtin_popcount(f.glyphs[c * f.height + r]);
      if (c == 0 || c == 32 || c == 255)
        EXPECT_EQ(ink, 0) << f.name << " code " << c;
      else if (c == 219)
        EXPECT_EQ(ink, 8 * f.height) << f.name << " full block";
      else
        EXPECT_GT(ink, 0) << f.name << " code " << c;
    }
  }
}

TEST(Font, LetterARows) {
  for (const BuiltIn& f : built_in()) {
    const std::vector<std::uint8_t> rows(f.glyphs + 65 * f.height, f.glyphs + 66 * f.height);
    EXPECT_EQ(rows, f.letter_a) << f.name;
  }
}

// A font that shows one picture for two codes has put a stand-in in place
// of one of them (arrows for the triangles, single box lines for double).
TEST(Font, EveryInkedCodeHasAShapeOfItsOwn) {
  for (const BuiltIn& f : built_in()) {
    std::map<std::string, int> first;  // a glyph's rows as bytes
    for (int c = 1; c < 255; ++c) {
      if (c == 32) continue;
      const std::string rows(reinterpret_cast<const char*>(f.glyphs + c * f.height), f.height);
      const auto [at, inserted] = first.emplace(rows, c);
      EXPECT_TRUE(inserted) << f.name << ": code " << c << " looks like code " << at->second;
    }
  }
}

// A few shapes whose position in the code page a wrong mapping would break:
// the half blocks fill one half of the cell, the box pieces meet the cell's
// edges where their lines leave it.
TEST(Font, HalfBlocksAndBoxPiecesReachTheirEdges) {
  for (const BuiltIn& f : built_in()) {
    const auto row = [&](int c, int r) { return f.glyphs[c * f.height + r]; };
    const int h = f.height;
    for (int r = 0; r < h; ++r) {
      EXPECT_EQ(row(221, r), 0xF0) << f.name << " left half, row " << r;
      EXPECT_EQ(row(222, r), 0x0F) << f.name << " right half, row " << r;
    }
    EXPECT_EQ(row(220, h - 1), 0xFF) << f.name << " lower half";
    EXPECT_EQ(row(220, 0), 0x00) << f.name << " lower half";
    EXPECT_EQ(row(223, 0), 0xFF) << f.name << " upper half";
    EXPECT_EQ(row(223, h - 1), 0x00) << f.name << " upper half";
    // The vertical line (179) runs through every row.
    for (int r = 0; r < h; ++r) EXPECT_NE(row(179, r), 0) << f.name << " vertical, row " << r;
    // Corner pieces: top-left corner (218) reaches the bottom, not the top.
    EXPECT_EQ(row(218, 0), 0) << f.name;
    EXPECT_NE(row(218, h - 1), 0) << f.name;
    EXPECT_NE(row(217, 0), 0) << f.name;
    EXPECT_EQ(row(217, h - 1), 0) << f.name;
  }
}

TEST(Font, BuiltInFontAddresses) {
  test::fresh_run_state();
  EXPECT_EQ(dseg.pfont8, addr(statics.font8));
  EXPECT_EQ(dseg.pfont14, addr(statics.font14));
  EXPECT_EQ(dseg.pfont16, addr(statics.font16));
  EXPECT_EQ(dseg.fontheight6, 16);
  intr92(20, addr(dseg.pbuf));
  struct Case {
    std::int32_t n;
    Addr want;
  };
  const Case cases[] = {{0, addr(statics.font16)},
                        {-5, addr(statics.font16)},
                        {1, dseg.pfont8},
                        {2, dseg.pfont14},
                        {7, dseg.pfont14}};
  for (const Case& c : cases) EXPECT_EQ(intr91(c.n), c.want) << c.n;
}

// An application font of 20-pixel glyphs: glyph c has row r set to c + r, so
// every row tells where it came from.
class AppFont : public testing::Test {
 protected:
  void SetUp() override { test::fresh_run_state(); }
  Addr install() {
    table_ = intr73(256 * 20);
    for (int c = 0; c < 256; ++c)
      for (int r = 0; r < 20; ++r)
        poke8(table_ + static_cast<Addr>(c * 20 + r), static_cast<std::uint8_t>(c + r));
    intr92(20, table_);
    return table_;
  }
  void TearDown() override {
    if (table_) intr74(table_);
  }
  Addr table_ = 0;
};

TEST_F(AppFont, LargeScreensDrawItWithTwentyPixelRows) {
  test::fake_screen(640, 480, 8);
  openo6();
  install();
  EXPECT_EQ(dseg.fontheight, 20);
  intr8(6, 'M');
  for (int r = 0; r < 20; ++r)
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(intr44(k, r), (('M' + r) << k) & 0x80 ? 7 : 0) << k << ", " << r;
  intr8(6, 10);
  EXPECT_EQ(dseg.peny, 20);
  intr8(6, 10);
  EXPECT_EQ(dseg.peny, 40);
}

TEST_F(AppFont, LowScreensChooseABuiltInFont) {
  struct Case {
    std::uint32_t height;
    int font_height;
  };
  for (const Case& c : {Case{200, 8}, Case{350, 14}, Case{352, 14}}) {
    test::fake_screen(640, c.height, 8);
    openo6();
    install();
    intr8(6, 'M');
    EXPECT_EQ(dseg.fontheight, c.font_height) << c.height;
    const Addr font = c.font_height == 8 ? dseg.pfont8 : dseg.pfont14;
    for (int r = 0; r < c.font_height; ++r)
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(intr44(k, r),
                  (peek8(font + static_cast<Addr>('M' * c.font_height + r)) << k) & 0x80 ? 7 : 0)
            << c.height << ": " << k << ", " << r;
    intr74(table_);
    table_ = 0;
  }
}

}  // namespace
