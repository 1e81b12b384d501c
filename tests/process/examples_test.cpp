// The example programs run on a virtual framebuffer, draw, and end on a key
// with the text screen back; the one of reals reads its command line and
// writes the numbers in the library's formats.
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
                         testing::Values("text_windows", "palette_pages", "mouse_picture",
                                         "direct_colour"));

TEST(Examples, RealNumbersReadsTheCommandLineAndWritesEachWithItsRoot) {
  const fbrt::test::ScreenFiles screen("example");
  // Words that are not numbers are skipped, a comma ends a number as a
  // space does, and a number too large for a double is infinite.
  fbrt::test::PtyProcess p({fbrt::test::built("examples/example_real_numbers"), "2", "0.25", "1e3",
                            "-4", "x", "1,5", "1e400"},
                           {screen.env()});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  std::string out = p.output();
  std::erase(out, '\r');
  EXPECT_NE(out.find("    2.00000     1.41421\n"
                     "    0.25000     0.50000\n"
                     " 1000.00000    31.62278\n"
                     "   -4.00000 NAN\n"
                     "    1.00000     1.00000\n"
                     "    5.00000     2.23607\n"
                     "INF INF\n"
                     "sum INF  mean INF\n"),
            std::string::npos)
      << out;
  fbrt::test::PtyProcess finite({fbrt::test::built("examples/example_real_numbers"), "2", "3.5"},
                                {screen.env()});
  finite.wait();
  out = finite.output();
  std::erase(out, '\r');
  EXPECT_NE(out.find("sum  5.50000E+000  mean  2.75000E+000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("RUN-TIME ERROR"), std::string::npos) << out;
}

}  // namespace
