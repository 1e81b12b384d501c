// Emulated screens on a virtual framebuffer that plays the DRM core's fbdev
// emulation (FBRT_VIRTUAL_KMS): which path a mode switch takes, and what the
// device shows after a presentation, pixel for pixel against the scaling
// and colour rules worked out here on their own.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/window.h"
#include "display/display.h"
#include "display/presenter.h"
#include "display/write_watch.h"
#include "graphics/screen.h"
#include "graphics/setfbp.h"
#include "platform/signals.h"
#include "support/children.h"
#include "support/display_fit.h"
#include "support/eventually.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"

namespace {

using fbrt::dseg;
using fbrt::test::output_of;
using fbrt::test::VirtualFb;

// The virtual framebuffer of `mode` (WIDTHxHEIGHTxBITS), as a KMS device
// when `kms`. Shutdown's step for the display ends the test.
class Device {
 public:
  Device(const char* mode, bool kms, bool refuse = false) : kms_(kms) {
    if (kms) setenv("FBRT_VIRTUAL_KMS", "1", 1);
    fb_.emplace(fbrt::test::VirtualFbOptions{.mode = mode, .refuse = refuse});
    start_ = fb_->header().var;
  }
  ~Device() {
    fbrt::nopage2();
    fb_.reset();
    unsetenv("FBRT_VIRTUAL_KMS");
  }
  const VirtualFb& fb() const { return *fb_; }
  const fb_var_screeninfo& start() const { return start_; }
  bool geometry_as_at_start() const {
    const fb_var_screeninfo v = fb_->header().var;
    return v.xres == start_.xres && v.yres == start_.yres &&
           v.xres_virtual == start_.xres_virtual && v.yres_virtual == start_.yres_virtual &&
           v.bits_per_pixel == start_.bits_per_pixel && v.xoffset == start_.xoffset &&
           v.yoffset == start_.yoffset;
  }
  // The device's pixels as another process reads them.
  std::vector<std::uint32_t> pixels() const {
    const std::uint32_t bpp = start_.bits_per_pixel / 8;
    const std::vector<std::uint8_t> m =
        fb_->memory(0, std::size_t{start_.xres} * start_.yres * bpp);
    std::vector<std::uint32_t> p(std::size_t{start_.xres} * start_.yres);
    for (std::size_t i = 0; i < p.size(); ++i) std::memcpy(&p[i], m.data() + i * bpp, bpp);
    return p;
  }

 private:
  bool kms_;
  std::optional<VirtualFb> fb_;
  fb_var_screeninfo start_{};
};

// The presenter is a thread, which the cross builds' emulator cannot start
// on every host.
class Emulated : public testing::Test {
 protected:
  void SetUp() override {
    if (!fbrt::test::threads_run()) GTEST_SKIP() << "threads do not run here";
  }
};

TEST_F(Emulated, AModeIsEmulatedUnlessTheDeviceGrantsItExactly) {
  struct Case {
    const char* device;
    bool kms;
    std::int32_t width, height, depth;
    bool emulated;
  };
  const Case cases[] = {
      {"1280x720x16", false, 640, 480, 8, false},    // a driver that grants everything
      {"1920x1080x16", true, 640, 480, 8, true},     // no 8 bits
      {"1920x1080x16", true, 640, 480, 16, true},    // fits, but one buffer of its own size
      {"1920x1080x32", true, 1920, 1080, 24, true},  // its own geometry, but one page
      // "Accepted" with a second page in the buffer, which it cannot pan to.
      {"1920x1080x16", true, 1920, 540, 16, true},
      // The first case again after the emulated ones: nothing of them is
      // left behind in the library.
      {"1280x720x16", false, 640, 480, 8, false},
  };
  for (const Case& c : cases) {
    Device d(c.device, c.kms);
    SCOPED_TRACE(testing::Message() << c.device << (c.kms ? " kms " : " ") << c.width << "x"
                                    << c.height << "x" << c.depth);
    const std::string out = output_of([&] { intr84(c.width, c.height, c.depth); });
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    EXPECT_EQ(fbrt::display::screen_emulated(), c.emulated);
    EXPECT_EQ(fbrt::display::picture_shown(), c.emulated);
    // The application has the screen it asked for, either way.
    EXPECT_EQ(dseg.scrwidth, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(dseg.scrheight2, 2 * static_cast<std::uint32_t>(c.height));
    const std::uint32_t bpp = fbrt::bytes_per_pixel(dseg.scrdepth);
    EXPECT_EQ(dseg.bytesPerLine, c.width * bpp);
    EXPECT_EQ(fbrt::screen_bytes(), std::size_t{dseg.scrwidth} * dseg.scrheight2 * bpp);
    if (c.emulated) {
      EXPECT_TRUE(d.geometry_as_at_start()) << "an emulated mode wrote the device";
    }
    intr41(c.width - 1, 2 * c.height - 1, 0x55);
    EXPECT_EQ(intr44(c.width - 1, 2 * c.height - 1),
              c.depth == 24 ? static_cast<std::int32_t>(0xFF000055) : 0x55);
  }
}

struct Rgb16 {
  std::uint32_t r, g, b;
};

// What the display shows of a w x h source whose pixel (x, y) has the
// 16-bit components colour(x, y): the scaling and colour rules the
// presenter follows, written out on their own.
std::vector<std::uint32_t> expected_display(
    const fb_var_screeninfo& dev, std::uint32_t w, std::uint32_t h,
    const std::function<Rgb16(std::uint32_t, std::uint32_t)>& colour) {
  const fbrt::test::DisplayFit fit(w, h, dev.xres, dev.yres);
  std::vector<std::uint32_t> out(std::size_t{dev.xres} * dev.yres, 0);
  for (std::uint64_t Y = 0; Y < dev.yres; ++Y) {
    for (std::uint64_t X = 0; X < dev.xres; ++X) {
      if (!fit.inside(X, Y)) continue;
      const Rgb16 c = colour(static_cast<std::uint32_t>(fit.source_x(X)),
                             static_cast<std::uint32_t>(fit.source_y(Y)));
      out[static_cast<std::size_t>(Y * dev.xres + X)] =
          dev.bits_per_pixel == 16 ? (c.r >> 11) << 11 | (c.g >> 10) << 5 | c.b >> 11
                                   : (c.r >> 8) << 16 | (c.g >> 8) << 8 | c.b >> 8;
    }
  }
  return out;
}

std::uint32_t wide8(std::uint32_t c8) { return c8 * 257; }

// Draws a pattern on page 0 (something else on page 1) and returns the
// 16-bit components of each source pixel as drawn.
std::function<Rgb16(std::uint32_t, std::uint32_t)> draw_pattern(std::uint32_t cls) {
  const std::int32_t w = static_cast<std::int32_t>(dseg.scrwidth),
                     h = static_cast<std::int32_t>(dseg.scrheight);
  const auto value = [cls](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
    if (cls == 8) return (x * 3 + y * 7) & 255;
    if (cls == 16) return (x * 37 + y * 101) & 0xFFFF;
    return (x * 0x10203 + y * 0x30201) & 0xFFFFFF;
  };
  for (std::int32_t y = 0; y < 2 * h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      intr41(x, y, static_cast<std::int32_t>(y < h ? value(x, y) : ~value(x, y) & 0xFFFF));
  const fbrt::PalStruc& pal = fbrt::statics.palstruc;
  return [cls, value, &pal](std::uint32_t x, std::uint32_t y) -> Rgb16 {
    const std::uint32_t v = value(x, y);
    if (cls == 8) return {pal.palred[v], pal.palgrn[v], pal.palblu[v]};
    if (cls == 16) {
      const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      return {wide8(r << 3 | r >> 2), wide8(g << 2 | g >> 4), wide8(b << 3 | b >> 2)};
    }
    return {wide8((v >> 16) & 255), wide8((v >> 8) & 255), wide8(v & 255)};
  };
}

std::string first_difference(const std::vector<std::uint32_t>& got,
                             const std::vector<std::uint32_t>& want, std::uint32_t width) {
  std::size_t wrong = 0, first = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i] && wrong++ == 0) first = i;
  if (wrong == 0) return "";
  return testing::PrintToString(wrong) + " pixels differ, the first at " +
         std::to_string(first % width) + "," + std::to_string(first / width) + ": " +
         std::to_string(got[first]) + " instead of " + std::to_string(want[first]);
}

// Scaled up, 1x and down; palette, 5:6:5 and 24-bit sources; onto 16 and
// 32-bit devices.
TEST_F(Emulated, TheDisplayShowsPageZeroScaledCentredAndConverted) {
  struct Case {
    const char* device;
    std::int32_t mode;  // 0: the geometry below
    std::int32_t width = 0, height = 0, depth = 0;
  };
  const Case cases[] = {
      {"1920x1080x32", 0x101},  // 640x480 at 8 bits, factor 2
      {"1920x1080x16", 0x101},
      {"1920x1080x16", 0, 637, 479, 8},  // a width that is no multiple of 8
      {"1920x1080x16", 0x107},           // 1280x1024 at 8 bits, 1x
      {"800x600x16", 0x107},             // below 1x
      {"1920x1080x32", 0x111},           // 640x480 at 16 bits
      {"1280x720x16", 0x112},            // 640x480 at 24 bits
      {"1366x768x32", 0x13},             // 320x200, factor 3, odd margins
  };
  for (const Case& c : cases) {
    Device d(c.device, true);
    SCOPED_TRACE(testing::Message()
                 << c.device << " mode " << std::hex << c.mode << std::dec << " " << c.width);
    output_of([&] { c.mode ? intr45(c.mode) : (intr84(c.width, c.height, c.depth), 0); });
    ASSERT_TRUE(fbrt::display::screen_emulated());
    const auto colour = draw_pattern(dseg.scrdepth);
    ASSERT_EQ(intr98(), 0);
    const auto want = expected_display(d.start(), dseg.scrwidth, dseg.scrheight, colour);
    EXPECT_EQ(first_difference(d.pixels(), want, d.start().xres), "");
  }
}

// Mode 0x13 is 1600x1000 at (160, 40) on 1920x1080.
std::uint32_t centre(const Device& d) { return d.pixels()[540 * 1920 + 960]; }

TEST_F(Emulated, PageFlipsAndPaletteChangesShowOnTheDevice) {
  Device d("1920x1080x32", true);
  output_of([] { intr45(0x13); });
  for (int y = 0; y < 400; ++y) {
    intr43(0, y);
    intr42(319, y, y < 200 ? 1 : 2);
  }
  EXPECT_EQ(intr90(1, 255, 0, 0), 0);
  EXPECT_EQ(intr90(2, 0, 255, 0), 0);
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(centre(d), 0xFF0000u);
  EXPECT_EQ(d.pixels()[40 * 1920 + 159], 0u) << "the margin is black";
  EXPECT_EQ(intr99(1), 0);
  EXPECT_EQ(dseg.yoff, 200u);
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(centre(d), 0x00FF00u);
  // Rotating the palette repaints the page shown.
  EXPECT_EQ(intr90(2, 0, 0, 255), 0);
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(centre(d), 0x0000FFu);
  EXPECT_EQ(intr99(2), 0);
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(centre(d), 0xFF0000u);
  // The device's own colour map and geometry were never asked for.
  EXPECT_TRUE(d.geometry_as_at_start());
  EXPECT_EQ(d.fb().header().red[6], 6 * 257);
}

TEST_F(Emulated, ModeThreeGivesTheDisplayBackAtItsOwnGeometry) {
  Device d("1920x1080x16", true);
  output_of([] { intr45(0x101); });
  intr41(0, 0, 15);
  std::int32_t result = 0;
  output_of([&] { result = intr45(3); });
  EXPECT_EQ(result, 104);
  EXPECT_FALSE(fbrt::display::picture_shown());
  // The last picture was presented before the console got the display back.
  EXPECT_EQ(d.pixels()[60 * 1920 + 320], 0xFFFFu);
  // The start-up screen with two pages, drawn on but not shown.
  EXPECT_EQ(dseg.scrwidth, 1920u);
  EXPECT_EQ(dseg.scrheight2, 2160u);
  EXPECT_EQ(dseg.scrdepth, 16u);
  intr41(5, 5, 0x1234);
  EXPECT_EQ(intr44(5, 5), 0x1234);
  EXPECT_EQ(intr98(), 0);
  EXPECT_EQ(d.pixels()[5 * 1920 + 5], 0u);
  EXPECT_TRUE(d.geometry_as_at_start());
}

TEST_F(Emulated, ARequestTheDeviceOnlyPretendsToGrantLeavesItsGeometry) {
  Device d("1920x1080x16", true);
  output_of([] { intr84(1920, 540, 16); });
  EXPECT_TRUE(fbrt::display::screen_emulated());
  EXPECT_TRUE(d.geometry_as_at_start());
  intr41(0, 0, 0xF800);
  intr41(0, 540, 0x07E0);
  ASSERT_EQ(intr98(), 0);
  // Factor 1 (1080 / 540 is 2, 1920 / 1920 is 1), centred: rows 270 on.
  EXPECT_EQ(d.pixels()[270 * 1920], 0xF800u);
  ASSERT_EQ(intr99(1), 0);
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(d.pixels()[270 * 1920], 0x07E0u);
}

// Sizes whose products wrap past 2^32 or 2^64 are refused before anything
// is asked of the memory: the screen is bounded scratch memory.
TEST_F(Emulated, AnEmulatedScreenTooLargeForMemoryDrawsIntoBoundedScratch) {
  struct Case {
    std::int32_t width, height, depth;
  };
  const Case cases[] = {
      {1046, -2, 0},      {1518504677, 1518495823, 32},  // 2^61 bytes: a 64-bit product wraps
      {65536, 65536, 32},                                // 2^32 pixels a page
      {-1, -1, 8},        {8192, 8192, 32},  // fits 64 bits, not the emulated screens' bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
    Device d("1920x1080x16", true);
    const std::string out = output_of([&] { intr84(c.width, c.height, c.depth); });
    EXPECT_NE(out.find("Failed to mmap."), std::string::npos);
    EXPECT_FALSE(fbrt::display::screen_emulated());
    EXPECT_LE(fbrt::screen_bytes(), std::size_t{1280} * 1024 * 4 * 2);
    EXPECT_TRUE(d.geometry_as_at_start());
    // Drawing stays inside what there is.
    intr41(c.width - 1, c.height - 1, 1);
    intr40();
  }
}

// What drawing records is all the presenter goes by: with the full
// comparison of a still picture turned off, every drawing path of the
// library still reaches the display, and a picture nobody draws on is not
// looked at. Mode 0x101 lands at twice its size from (320, 60) on 1920x1080.
class Driven : public Emulated {
 protected:
  void SetUp() override {
    Emulated::SetUp();
    if (IsSkipped()) return;
    // The write protection of a still page needs the library's SIGSEGV
    // handler, which a program's start-up installs; any other fault still
    // ends the tests.
    fbrt::signals::install_fatal([](int, bool, const void*) {});
    fbrt::present::set_full_compare(0);
    device_.emplace("1920x1080x32", true);
    output_of([] { intr45(0x101); });
    ASSERT_TRUE(fbrt::display::screen_emulated());
  }
  void TearDown() override {
    device_.reset();
    fbrt::present::set_full_compare(fbrt::present::kFullCompareMs);
  }
  // The device pixel that shows source pixel (x, y), as 0xRRGGBB.
  std::uint32_t shows(std::uint32_t x, std::uint32_t y) const {
    return device_->pixels()[(60 + 2 * y) * 1920 + 320 + 2 * x] & 0xFFFFFFu;
  }
  static std::uint32_t colour_of(std::uint32_t reg) {
    const fbrt::PalStruc& p = fbrt::statics.palstruc;
    return (p.palred[reg] >> 8u) << 16 | (p.palgrn[reg] >> 8u) << 8 | p.palblu[reg] >> 8u;
  }
  static bool asleep() {
    return fbrt::test::eventually([] { return fbrt::present::activity().asleep; });
  }
  // Asleep with the write protection as `watched` says, after it was turned
  // on or off.
  static bool asleep_watched(bool watched) {
    return fbrt::test::eventually([watched] {
      const fbrt::present::Activity a = fbrt::present::activity();
      return a.asleep && a.watched == watched;
    });
  }
  std::optional<Device> device_;
};

TEST_F(Driven, EveryDrawingPathReachesTheDisplayByWhatItRecords) {
  const fbrt::Addr screen = dseg.framebuf;
  const fbrt::Addr picture = intr73(16);
  for (int i = 0; i < 16; ++i) fbrt::poke8(picture + static_cast<fbrt::Addr>(i), 12);
  // The mouse at (500, 100): micey counts up from the bottom edge.
  dseg.micex = 500;
  dseg.micey = 380;
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::uint32_t x, y, reg;
  };
  const Case cases[] = {
      {"a point", [] { intr41(10, 20, 15); }, 10, 20, 15},
      {"a one-row rule", [] { intr43(30, 40), intr42(70, 40, 15); }, 50, 40, 15},
      {"a diagonal", [] { intr43(200, 50), intr42(220, 70, 15); }, 210, 60, 15},
      {"a glyph", [] { intr69(15), intr43(100, 96), intr8(6, 219); }, 104, 104, 15},
      {"a block copy", [picture] { intr81(300, 10, 4, 4, picture, 0); }, 302, 12, 12},
      {"a byte fill", [screen] { intr101(screen + 200 * 640 + 400, 15, 8); }, 404, 200, 15},
      {"a memory copy", [screen, picture] { intr100(screen + 201 * 640 + 400, picture, 8); }, 404,
       201, 12},
      {"a poke", [screen] { fbrt::poke8(screen + 202 * 640 + 400, 9); }, 400, 202, 9},
      {"the clear", [] { intr40(); }, 10, 20, 0},
      // The pointer's white fill starts one pixel right and two down of its tip.
      {"the pointer", [] { intr77(1); }, 501, 102, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(asleep());
    const std::uint64_t frames = fbrt::present::activity().frames;
    c.draw();
    EXPECT_TRUE(fbrt::test::eventually([&] { return shows(c.x, c.y) == colour_of(c.reg); }));
    EXPECT_GT(fbrt::present::activity().frames, frames);
  }
}

// A still picture's page is write-protected while the presenter sleeps: a
// store on the page not shown faults nothing and wakes nobody, and a look
// asked for finds nothing to present.
TEST_F(Driven, AStillPictureIsNotLookedAt) {
  intr41(1, 1, 15);
  ASSERT_TRUE(fbrt::test::eventually([this] { return shows(1, 1) == colour_of(15); }));
  ASSERT_TRUE(asleep_watched(true));
  const std::uint32_t caught = fbrt::watch::caught();
  const fbrt::present::Activity before = fbrt::present::activity();
  intr41(5, 480 + 5, 15);
  ASSERT_TRUE(fbrt::present::flush());
  const fbrt::present::Activity after = fbrt::present::activity();
  EXPECT_EQ(after.looks, before.looks + 1);
  EXPECT_EQ(after.frames, before.frames);
  EXPECT_EQ(fbrt::watch::caught(), caught);
}

// A store the library cannot see: into a sleeping presenter's page it
// faults once and is shown at once; with the protection off, the full
// comparison finds it; and a wait for the retrace shows it in any case.
TEST_F(Driven, AStoreAroundTheLibraryReachesTheDisplay) {
  ASSERT_TRUE(asleep());
  const std::uint32_t caught = fbrt::watch::caught();
  *fbrt::ptr<std::uint8_t>(dseg.framebuf + 5 * 640 + 5) = 15;
  EXPECT_TRUE(fbrt::test::eventually([&] { return shows(5, 5) == colour_of(15); }));
  EXPECT_GT(fbrt::watch::caught(), caught);
  // Awake, the next frame compares the whole page.
  *fbrt::ptr<std::uint8_t>(dseg.framebuf + 6 * 640 + 5) = 15;
  EXPECT_TRUE(fbrt::test::eventually([&] { return shows(5, 6) == colour_of(15); }));

  fbrt::present::set_write_watch(false);
  ASSERT_TRUE(asleep_watched(false));
  *fbrt::ptr<std::uint8_t>(dseg.framebuf + 7 * 640 + 5) = 15;
  ASSERT_EQ(intr98(), 0);
  EXPECT_EQ(shows(5, 7), colour_of(15));
  fbrt::present::set_full_compare(20);
  ASSERT_TRUE(asleep());
  *fbrt::ptr<std::uint8_t>(dseg.framebuf + 8 * 640 + 5) = 15;
  EXPECT_TRUE(fbrt::test::eventually([&] { return shows(5, 8) == colour_of(15); }));
  fbrt::present::set_write_watch(true);
}

// Without the protection, drawing's records wake the presenter. A record on
// the page not shown wakes it too, to no avail: it must sleep so that the
// next record, on the page shown, wakes it again.
TEST_F(Driven, AChangeAfterOneOnThePageNotShownIsShown) {
  fbrt::present::set_write_watch(false);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(asleep_watched(false));
    const std::uint64_t looks = fbrt::present::activity().looks;
    intr41(20 + i, 480 + 30, 15);
    // Woken to no avail, and asleep again.
    ASSERT_TRUE(fbrt::test::eventually([&] { return fbrt::present::activity().looks > looks; }));
    ASSERT_TRUE(asleep_watched(false));
    intr41(20 + i, 30, 15);
    EXPECT_TRUE(fbrt::test::eventually([&] { return shows(20 + i, 30) == colour_of(15); }));
  }
  fbrt::present::set_write_watch(true);
}

// A wait for the retrace is a frame of the display: each one returns with
// what was drawn before it on the display, and is a look of its own.
TEST_F(Driven, EachRetraceWaitIsAFrameThatShowsWhatWasDrawn) {
  for (std::uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t looks = fbrt::present::activity().looks;
    intr41(static_cast<std::int32_t>(40 + i), 50, 15);
    ASSERT_EQ(intr98(), 0);
    EXPECT_EQ(shows(40 + i, 50), colour_of(15));
    EXPECT_GT(fbrt::present::activity().looks, looks);
  }
}

TEST_F(Driven, APageFlipAndAPaletteChangeShowWithoutAWait) {
  intr41(7, 480 + 7, 15);
  ASSERT_TRUE(asleep());
  EXPECT_EQ(shows(7, 7), 0u);
  ASSERT_EQ(intr99(1), 0);
  EXPECT_TRUE(fbrt::test::eventually([&] { return shows(7, 7) == colour_of(15); }));
  ASSERT_TRUE(asleep());
  ASSERT_EQ(intr90(15, 0, 0, 255), 0);
  EXPECT_TRUE(fbrt::test::eventually([&] { return shows(7, 7) == 0x0000FFu; }));
}

}  // namespace
