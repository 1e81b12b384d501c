// The example programs run on a virtual framebuffer, draw, and end on a key
// with the text screen back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/eventually.h"
#include "support/golden.h"
#include "support/pty.h"
#include "support/screen_files.h"
#include "support/sequences.h"

namespace {

using fbrt::test::kHideCursor;

using namespace std::chrono_literals;

class Example : public testing::TestWithParam<const char*> {};

TEST_P(Example, DrawsAndEndsOnAKey) {
  const std::string name = GetParam();
  const fbrt::test::ScreenFiles screen("example");
  fbrt::test::PtyProcess p({fbrt::test::built("examples/example_" + name)}, {screen.env()});
  // The mode switch hides the cursor; then the program draws, for as long as
  // it takes.
  ASSERT_TRUE(p.wait_for(kHideCursor)) << p.errors();
  const auto lit = [](const fbrt::test::Image& img) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < img.rgb.size(); i += 3)
      n += img.rgb[i] + img.rgb[i + 1] + img.rgb[i + 2] > 0;
    return n;
  };
  fbrt::test::Image img;
  fbrt::test::eventually([&] {
    img = screen.shot();
    return img.width == 640u && lit(img) > img.rgb.size() / 3 / 20;
  });
  ASSERT_EQ(img.width, 640u);
  EXPECT_GT(lit(img), img.rgb.size() / 3 / 20) << "less than 5% of the screen drawn";
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

INSTANTIATE_TEST_SUITE_P(All, Example,
                         testing::Values("text_windows", "palette_pages", "mouse_picture"));

}  // namespace
