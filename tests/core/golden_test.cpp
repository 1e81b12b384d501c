// The golden-picture helper must notice a changed pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/golden.h"
#include "support/screen.h"

namespace {

TEST(Golden, PngRoundTripAndMismatch) {
  const fbrt::Addr px = fbrt::test::fake_screen(16, 8, 8);
  fbrt::poke8(px + 5, 200);
  std::uint16_t grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint16_t>(i << 8);
  const auto img = fbrt::test::render(px, 16, 8, 8, grey, grey, grey);
  EXPECT_EQ(img.rgb[15], 200);
  const std::string path = testing::TempDir() + "/golden-roundtrip.png";
  ASSERT_TRUE(fbrt::test::write_png(path, img));
  fbrt::test::Image back;
  ASSERT_TRUE(fbrt::test::read_png(path, back));
  EXPECT_EQ(back.rgb, img.rgb);
  std::remove(path.c_str());
  EXPECT_FALSE(fbrt::test::matches_golden("no-such-picture", img));
  std::remove((std::string(FBRT_GOLDEN_DIR) + "/no-such-picture-ACTUAL.png").c_str());
}

}  // namespace
