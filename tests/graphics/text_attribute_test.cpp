// A text attribute becomes foreground and background pixel values by depth.
#include <gtest/gtest.h>

#include "core/dseg.h"
#include "graphics/attribute.h"

namespace {

TEST(TextAttribute, DecodesByDepth) {
  struct Case {
    std::uint32_t depth, attribute, foreground, background;
  };
  const Case cases[] = {
      {0, 0x1E, 14, 1},
      {0, 0x8F, 15, 8},  // bit 7 belongs to the background nibble
      {0, 0x1234, 4, 3},
      {8, 0x010F, 0x010F, 1},  // the point operation keeps the low byte
      {8, 0x07, 7, 0},
      {16, 0x1E, 0xFFEA, 0x0015},
      {16, 0x07, 0xAD55, 0x0000},
      {16, 0x1F6, 0xAAA0, 0xFFFF},  // bits above 7 do not reach the table
      {24, 0x123456, 0x123456, 0},
      {32, 0x00FFFFFF, 0x00FFFFFF, 0},
      {32, 0xFFAAAAAA, 0xFFAAAAAA, 0},
      {12, 0x00050003, 0x00050003, 5},
      {20, 0xABCD1234, 0xABCD1234, 0xABCD},
  };
  for (const Case& c : cases) {
    fbrt::dseg.scrdepth = c.depth;
    const fbrt::TextColours got = fbrt::decode_attribute(c.attribute);
    EXPECT_EQ(got.foreground, c.foreground) << c.depth << " " << std::hex << c.attribute;
    EXPECT_EQ(got.background, c.background) << c.depth << " " << std::hex << c.attribute;
  }
}

TEST(TextAttribute, StandardColoursAtClassSixteen) {
  // The 16 standard colours as 5:6:5: bit 0 blue, bit 1 green, bit 2 red at
  // two thirds, bit 3 adding one third; colour 6 has half its green.
  const std::uint16_t want[16] = {0x0000, 0x0015, 0x0540, 0x0555, 0xA800, 0xA815, 0xAAA0, 0xAD55,
                                  0x52AA, 0x52BF, 0x57EA, 0x57FF, 0xFAAA, 0xFABF, 0xFFEA, 0xFFFF};
  fbrt::dseg.scrdepth = 16;
  for (std::uint32_t n = 0; n < 16; ++n) {
    EXPECT_EQ(fbrt::decode_attribute(n).foreground, want[n]) << n;
    EXPECT_EQ(fbrt::decode_attribute(n << 4).background, want[n]) << n;
  }
}

}  // namespace
