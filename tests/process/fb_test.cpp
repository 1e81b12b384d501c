// Framebuffer programs as processes on a virtual framebuffer, checked
// through fbshot's PNG of what the framebuffer shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::Image;
using fbrt::test::PtyProcess;

// Runs the drawing program on a pty with a virtual framebuffer file behind it, and compares the
// picture fbshot makes of that file with colours computed here. A test waits for the R on the
// terminal, takes the shot while the picture still stands, and only then sends a key or a signal,
// since ending puts the start-up geometry back. The header, read from the same file, shows that
// geometry and the page position. The last test runs fbshot alone, on calls it must refuse.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

class FbProcess : public testing::Test {
 protected:
  // The scenario's picture stays until a key.
  PtyProcess run(const std::string& scenario) {
    return PtyProcess({fbrt::test::app("tapp_fb"), scenario, "shown"}, {screen_.env()});
  }
  // fbshot of the virtual framebuffer file, decoded.
  Image shot() {
    // A failed shot is only recorded here, because gtest's ASSERT macros cannot be used in a
    // function that returns a value; callers assert the width or height before they index pixels.
    const Image img = screen_.shot();
    EXPECT_GT(img.width, 0u) << "fbshot could not render " << screen_.fb();
    return img;
  }
  fbrt::fbdev::VirtualHeader header() {
    fbrt::fbdev::VirtualHeader h;
    EXPECT_TRUE(screen_.header(h)) << "no virtual framebuffer in " << screen_.fb();
    return h;
  }
  fbrt::test::ScreenFiles screen_{"fbproc"};
};

// Three bytes per pixel, rows without padding: at width 640, pixel (1, 1) starts at byte (640 + 1)
// * 3 = 1923. Nothing checks x and y, so they must lie inside the image.
Rgb at(const Image& img, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = img.rgb.data() + (std::size_t{y} * img.width + x) * 3;
  return {p[0], p[1], p[2]};
}

TEST_F(FbProcess, LinesPointsAndAPaletteRampAt8Bits) {
  auto p = run("palette");
  ASSERT_TRUE(p.wait_for("R")) << p.errors();
  const Image img = shot();
  ASSERT_EQ(img.width, 640u);
  ASSERT_EQ(img.height, 480u);
  // The picture as drawn: register i is (i, 255 - i, 5i mod 256).
  const auto reg = [](int i) { return Rgb{i, 255 - i, (i * 5) & 255}; };
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The four shapes lie on separate rows, so the order of these tests does not matter, and
      // what none covers is register 0, (0, 255, 0). Pixel (150, 30) lies in the ramp: index 50,
      // so (50, 205, 250).
      int index = 0;
      if (x >= 100 && x < 356 && y >= 10 && y < 60) index = x - 100;
      if (y == 100 && x >= 20 && x <= 620) index = 200;
      if (y >= 200 && y < 300 && x == y - 200) index = 77;
      if (y == 400 && x % 2 == 0) index = 255;
      // Counts each wrong pixel but reports just the first ten, so a broken picture does not flood
      // the log with up to 307200 failures.
      if (!(at(img, x, y) == reg(index)) && wrong++ < 10)
        ADD_FAILURE() << "pixel " << x << "," << y << " should be register " << index;
    }
  }
  EXPECT_EQ(wrong, 0);
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  // After the run the device has its start-up geometry again.
  EXPECT_EQ(header().var.xres, 1280u);
  EXPECT_EQ(header().var.yres_virtual, 720u);
  EXPECT_EQ(header().var.bits_per_pixel, 16u);
}

TEST_F(FbProcess, TheShownPageIsRenderedAndAKillPutsTheStartUpGeometryBack) {
  auto p = run("page1");
  ASSERT_TRUE(p.wait_for("R"));
  // Two pages of 480 lines make 960; offset 480 puts the second one on the screen.
  EXPECT_EQ(header().var.yres_virtual, 960u);
  EXPECT_EQ(header().var.yoffset, 480u);
  const Image img = shot();
  ASSERT_EQ(img.height, 480u);
  EXPECT_EQ(at(img, 1, 1), (Rgb{252, 252, 252}));
  EXPECT_EQ(at(img, 0, 0), (Rgb{0, 0, 0}));
  p.signal(SIGTERM);
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGTERM);
  EXPECT_EQ(header().var.xres, 1280u);
  EXPECT_EQ(header().var.yres_virtual, 720u);
  EXPECT_EQ(header().var.yoffset, 0u);
}

TEST_F(FbProcess, DirectColourDepths) {
  struct Case {
    const char* scenario;
    std::vector<Rgb> first_row;
  };
  // 5 and 6 bit components widen by repeating their top bits.
  const auto w5 = [](int v) { return (v << 3) | (v >> 2); };
  // w6(32) is 128 | 2 = 130 while w5(16) is 128 | 4 = 132, so the middle grey comes out uneven;
  // full values, 31 and 63, both give 255.
  const auto w6 = [](int v) { return (v << 2) | (v >> 4); };
  const Case cases[] = {
      {"rgb16",
       {{255, 0, 0},
        {0, 255, 0},
        {0, 0, 255},
        {w5(16), w6(32), w5(16)},
        {255, 255, 255},
        {0, 0, 0}}},
      {"rgb24",
       {{0x12, 0x34, 0x56}, {0xFF, 0x80, 0x01}, {255, 255, 255}, {0x80, 0x80, 0x80}, {0, 0, 0}}},
      // Opacity 255 darkens each byte by one; opacity 0 over black stays black.
      {"rgb32", {{0x11, 0x33, 0x55}, {0, 0, 0}, {254, 254, 254}, {0x3F, 0x3F, 0x3F}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    screen_.reset();
    auto p = run(c.scenario);
    ASSERT_TRUE(p.wait_for("R")) << c.scenario << p.errors();
    const Image img = shot();
    p.type("q");
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << c.scenario << p.errors();
    ASSERT_EQ(img.width, 320u) << c.scenario;
    for (std::size_t x = 0; x < c.first_row.size(); ++x) {
      const Rgb got = at(img, static_cast<std::uint32_t>(x), 0), want = c.first_row[x];
      EXPECT_EQ(got, want) << c.scenario << " pixel " << x << ": " << got.r << "," << got.g << ","
                           << got.b;
    }
  }
}

TEST(Fbshot, RefusesWhatIsNoFramebuffer) {
  const fbrt::test::TempDir dir;
  const std::string png = dir / "none.png";
  const std::string missing = dir / "no-such-fb";
  const std::string fbshot = fbrt::test::built("tools/fbshot/fbshot");
  EXPECT_NE(std::system((fbshot + " '" + missing + "' '" + png + "' 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((fbshot + " 2>/dev/null").c_str()), 0);
  EXPECT_NE(access(missing.c_str(), F_OK), 0);  // fbshot never creates a framebuffer
}

}  // namespace
