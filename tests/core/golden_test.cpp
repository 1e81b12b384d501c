// The golden-picture helper must notice a changed pixel.
#include "support/golden.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/screen.h"

namespace {

TEST(Golden, PngRoundTripAndMismatch) {
  const fbrt::Addr px = fbrt::test::fake_screen(16, 8, 8);
  fbrt::poke8(px + 5, 200);
  std::uint16_t grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<std::uint16_t>(i << 8);
  const auto img = fbrt::test::render(px, 16, 8, 8, grey, grey, grey);
  // Three bytes per pixel put pixel 5 at byte 15, and the ramp's 200 << 8 comes back as 200.
  EXPECT_EQ(img.rgb[15], 200);
  const fbrt::test::TempDir dir;
  const std::string path = dir / "roundtrip.png";
  ASSERT_TRUE(fbrt::test::write_png(path, img));
  fbrt::test::Image back;
  ASSERT_TRUE(fbrt::test::read_png(path, back));
  EXPECT_EQ(back.rgb, img.rgb);

  // The picture taken goes to the build tree; the sources stay as they are.
  const std::string taken = std::string(FBRT_ACTUAL_DIR) + "/no-such-picture-ACTUAL.png";
  // A picture left by an earlier run would let the read below succeed even if nothing had been
  // written.
  std::remove(taken.c_str());
  // With no golden picture of this name the comparison must fail, yet still write the picture
  // taken.
  EXPECT_FALSE(fbrt::test::matches_golden("no-such-picture", img));
  fbrt::test::Image written;
  EXPECT_TRUE(fbrt::test::read_png(taken, written));
  EXPECT_EQ(written.rgb, img.rgb);
  // A nonzero result from access means the file is absent from the golden directory.
  EXPECT_NE(access((std::string(FBRT_GOLDEN_DIR) + "/no-such-picture-ACTUAL.png").c_str(), F_OK),
            0);
  std::remove(taken.c_str());
}

}  // namespace
