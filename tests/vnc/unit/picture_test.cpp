// What fbvnc sends again: the bands of rows that changed, each as wide as
// its changes; and a source's pixels turned into the served ones.
#include "picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Picture, OnlyTheRectanglesThatChangedAreLaidOver) {
  constexpr std::uint32_t w = 40, h = 40;
  std::vector<std::uint32_t> picture(w * h, 0), fresh(w * h, 0);
  fresh[3 * w + 7] = 1;
  fresh[5 * w + 20] = 2;
  fresh[33 * w + 39] = 3;
  const auto changed = fbvnc::lay_over(picture.data(), fresh.data(), w, 0, h);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].x, 7u);
  EXPECT_EQ(changed[0].y, 3u);
  EXPECT_EQ(changed[0].width, 14u);
  EXPECT_EQ(changed[0].height, 3u);
  EXPECT_EQ(changed[1].x, 39u);
  EXPECT_EQ(changed[1].y, 33u);
  EXPECT_EQ(changed[1].width, 1u);
  EXPECT_EQ(picture, fresh);
  EXPECT_TRUE(fbvnc::lay_over(picture.data(), fresh.data(), w, 0, h).empty());
  // Rows given from `top` on.
  fresh[21 * w + 2] = 9;
  const auto band = fbvnc::lay_over(picture.data(), fresh.data() + 20 * w, w, 20, 24);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0].y, 21u);
  EXPECT_EQ(picture[21 * w + 2], 9u);
}

TEST(Picture, SourcePixelsBecomeTheirColours) {
  fb_var_screeninfo v{};
  v.xres = 2;
  std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
  red[5] = 0xFF00;
  green[5] = 0x8000;
  blue[5] = 0x1234;
  const fbvnc::ColourMap map{red, green, blue};
  std::uint32_t out[2] = {};
  v.bits_per_pixel = 8;
  const std::uint8_t indices[] = {5, 0};
  fbvnc::convert_row(indices, v, map, out);
  EXPECT_EQ(out[0], 0xFF8012u);
  EXPECT_EQ(out[1], 0u);
  v.bits_per_pixel = 16;
  v.red = {11, 5, 0};
  v.green = {5, 6, 0};
  v.blue = {0, 5, 0};
  const std::uint16_t rgb565[] = {0xF800, 0x07FF};
  fbvnc::convert_row(reinterpret_cast<const std::uint8_t*>(rgb565), v, map, out);
  EXPECT_EQ(out[0], 0xFF0000u);
  EXPECT_EQ(out[1], 0x00FFFFu);
  v.bits_per_pixel = 32;
  v.red = {16, 8, 0};
  v.green = {8, 8, 0};
  v.blue = {0, 8, 0};
  const std::uint32_t xrgb[] = {0xFF123456, 0x00ABCDEF};
  fbvnc::convert_row(reinterpret_cast<const std::uint8_t*>(xrgb), v, map, out);
  EXPECT_EQ(out[0], 0x123456u);
  EXPECT_EQ(out[1], 0xABCDEFu);
  v.red = {0, 8, 0};  // a driver's BGR order
  v.blue = {16, 8, 0};
  fbvnc::convert_row(reinterpret_cast<const std::uint8_t*>(xrgb), v, map, out);
  EXPECT_EQ(out[0], 0x563412u);
  // A field that does not fit the pixel gives its component nothing, by
  // the rule the snapshot reader refuses it by, instead of shifting past it.
  v.blue = {0, 8, 0};
  for (const fb_bitfield outside :
       {fb_bitfield{40, 8, 0}, fb_bitfield{0, 0xffffffff, 0}, fb_bitfield{0xfffffff8, 8, 0}}) {
    v.red = outside;
    fbvnc::convert_row(reinterpret_cast<const std::uint8_t*>(xrgb), v, map, out);
    EXPECT_EQ(out[0], 0x003456u) << outside.offset << "+" << outside.length;
  }
}

}  // namespace
