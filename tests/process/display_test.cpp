// Whole programs on a virtual framebuffer that plays the DRM core's fbdev
// emulation (FBRT_VIRTUAL_KMS), as a current Raspberry Pi runs it: what
// fbshot shows of it is what the monitor would show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "presenter_probe.h"
#include "support/display_fit.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/pty.h"
#include "support/screen_files.h"
#include "support/sequences.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::Image;
using fbrt::test::PtyProcess;

struct Device {
  std::uint32_t width, height, bits;
  std::string mode() const {
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits);
  }
};

// A golden picture as the monitor shows it: scaled by the largest whole
// factor that fits (or the best fit below 1x), centred on black, each
// component cut to the device's bit field and widened back by fbshot.
Image on_monitor(const Image& picture, const Device& d) {
  const fbrt::test::DisplayFit fit(picture.width, picture.height, d.width, d.height);
  const auto cut = [&d](std::uint8_t v, int c) -> std::uint8_t {
    if (d.bits == 32) return v;
    const int len = c == 1 ? 6 : 5;
    const int f = v >> (8 - len);
    return static_cast<std::uint8_t>(len == 6 ? (f << 2 | f >> 4) : (f << 3 | f >> 2));
  };
  Image out{d.width, d.height, std::vector<std::uint8_t>(std::size_t{d.width} * d.height * 3, 0)};
  for (std::uint64_t Y = 0; Y < d.height; ++Y)
    for (std::uint64_t X = 0; X < d.width; ++X) {
      if (!fit.inside(X, Y)) continue;
      const auto from =
          static_cast<std::size_t>((fit.source_y(Y) * picture.width + fit.source_x(X)) * 3);
      for (int c = 0; c < 3; ++c)
        out.rgb[static_cast<std::size_t>((Y * d.width + X) * 3) + c] =
            cut(picture.rgb[from + c], c);
    }
  return out;
}

class DisplayProcess : public testing::Test {
 protected:
  void SetUp() override {
    if (!fbrt::test::presenter_runs())
      GTEST_SKIP() << "programs run no threads under this emulator";
  }
  std::vector<std::string> env(const Device& d) const {
    return {screen_.env(), "FBRT_VIRTUAL_KMS=1", "FBRT_VIRTUAL_MODE=" + d.mode(), "TZ=UTC",
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  // The device's geometry and pan offset as another process reads them.
  std::string geometry() const {
    fbrt::fbdev::VirtualHeader h;
    if (!screen_.header(h)) return "none";
    const fb_var_screeninfo& v = h.var;
    return std::to_string(v.xres) + "x" + std::to_string(v.yres) + " virtual " +
           std::to_string(v.xres_virtual) + "x" + std::to_string(v.yres_virtual) + " at " +
           std::to_string(v.xoffset) + "," + std::to_string(v.yoffset) + " " +
           std::to_string(v.bits_per_pixel) + " bits";
  }
  static std::string own(const Device& d) {
    return std::to_string(d.width) + "x" + std::to_string(d.height) + " virtual " +
           std::to_string(d.width) + "x" + std::to_string(d.height) + " at 0,0 " +
           std::to_string(d.bits) + " bits";
  }
  // Takes pictures until one is `want`.
  testing::AssertionResult monitor_shows(const Image& want,
                                         std::chrono::milliseconds timeout = 10s) const {
    Image img;
    const auto matches = [&] {
      img = screen_.shot();
      return img.width == want.width && img.height == want.height && img.rgb == want.rgb;
    };
    if (fbrt::test::eventually(matches, timeout)) return testing::AssertionSuccess();
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < std::min(img.rgb.size(), want.rgb.size()); ++i)
      wrong += img.rgb[i] != want.rgb[i];
    return testing::AssertionFailure()
           << "the monitor shows " << img.width << "x" << img.height << " with " << wrong
           << " components unlike the expected picture";
  }
  // The colour at the middle of the monitor, by fbshot.
  std::vector<int> centre() const {
    const Image img = screen_.shot();
    if (img.width == 0) return {};
    const std::uint8_t* p =
        img.rgb.data() + (std::size_t{img.height / 2} * img.width + img.width / 2) * 3;
    return {p[0], p[1], p[2]};
  }
  fbrt::test::ScreenFiles screen_{"display"};
};

// Every mode of the menu at a fixed time, through the clock's own colour map,
// on a 16-bit (5:6:5, as on the Pi) and a 32-bit monitor.
TEST_F(DisplayProcess, TheClockFacesAreScaledAndConvertedOntoTheMonitor) {
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "no faked time for an emulated program";
  for (const Device d : {Device{1920, 1080, 16}, Device{1920, 1080, 32}, Device{1024, 768, 16}}) {
    for (const char key : {'0', '1', '2', '3', '4'}) {
      SCOPED_TRACE(d.mode() + " key " + key);
      Image golden;
      ASSERT_TRUE(
          fbrt::test::read_png(std::string(FBRT_GOLDEN_DIR) + "/clock-" + key + ".png", golden));
      screen_.reset();
      PtyProcess p(
          {"faketime", "-f", "2024-12-31 23:59:59", fbrt::test::built("app/clock/tubeclock")},
          env(d));
      ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
      ASSERT_TRUE(p.wait_reading());
      p.type(std::string(1, key) + "\r");
      EXPECT_TRUE(monitor_shows(on_monitor(golden, d)));
      p.type("q");
      p.wait();
      EXPECT_EQ(p.exit_code(), 104) << p.errors();
      EXPECT_EQ(p.output().find("Error"), std::string::npos) << p.output();
      // Nothing asked of the device changed it: the console has its own.
      EXPECT_EQ(geometry(), own(d));
    }
  }
}

TEST_F(DisplayProcess, PageFlipsAndPaletteRotationShowOnTheMonitor) {
  const Device d{1920, 1080, 16};
  PtyProcess p({fbrt::test::app("tapp_fb"), "pages"}, env(d));
  const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  std::size_t from = 0;
  for (const auto& [letter, colour] :
       {std::pair{'A', red}, {'B', green}, {'C', blue}, {'D', red}}) {
    ASSERT_TRUE(p.wait_for(std::string(1, letter), 10s, from)) << p.errors();
    from = p.output().size();
    EXPECT_EQ(centre(), colour) << "at " << letter;
    p.type(" ");
  }
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_EQ(geometry(), own(d));
}

TEST_F(DisplayProcess, AKillDuringAnEmulatedModeLeavesTheDeviceAndTerminalAsTheyWere) {
  const Device d{1920, 1080, 32};
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")}, env(d));
  ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  // The face's own grey in the middle of the monitor.
  const std::vector<int> face{108, 128, 112};
  fbrt::test::eventually([&] { return centre() == face; });
  ASSERT_EQ(centre(), face) << "the face never reached the monitor";
  p.signal(SIGTERM);
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGTERM);
  EXPECT_EQ(geometry(), own(d));
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

// A program that ends through exit() or quick_exit() while a mode is up
// puts the console back as shutdown does: the terminal's settings, the
// cursor, the device's geometry (on a plain file the mode was the device's
// own) and the last picture kept beside the file, with its own status. The
// presenter, still writing the first picture, is out of the monitor's
// memory first.
TEST_F(DisplayProcess, AProgramEndingThroughExitPutsTheConsoleBack) {
  struct Case {
    bool kms;
    int runs;
  };
  for (const char* scenario : {"exit-while-shown", "quick-exit-while-shown"}) {
    for (const Case c : {Case{true, 5}, Case{false, 2}}) {
      const Device d = c.kms ? Device{1920, 1080, 32} : Device{1280, 720, 16};
      std::vector<std::string> e = env(d);
      if (!c.kms) e.erase(std::find(e.begin(), e.end(), "FBRT_VIRTUAL_KMS=1"));
      // A new device of the case's own geometry, and no picture kept yet.
      unlink(screen_.fb().c_str());
      const std::string kept = screen_.fb() + ".last";
      for (int run = 0; run < c.runs; ++run) {
        unlink(kept.c_str());
        PtyProcess p({fbrt::test::app("tapp_fb"), scenario}, e);
        p.wait();
        SCOPED_TRACE(testing::Message()
                     << scenario << " " << (c.kms ? "kms" : "plain file") << " run " << run);
        ASSERT_EQ(p.term_signal(), 0) << p.errors();
        ASSERT_EQ(p.exit_code(), 7) << p.errors();
        EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
        const std::string& out = p.output();
        const std::size_t shown = out.rfind(fbrt::test::kShowCursor);
        EXPECT_NE(shown, std::string::npos) << out;
        EXPECT_GT(shown, out.rfind(fbrt::test::kHideCursor)) << out;
        EXPECT_EQ(geometry(), own(d));
        struct stat st {};
        EXPECT_EQ(stat(kept.c_str(), &st), 0) << "no picture kept in " << kept;
      }
    }
  }
}

// exit() from a signal handler of the program's own that interrupts a wait
// for the retrace: the ending shows the last frame and gives the console
// back without waiting for anything the interrupted wait holds.
TEST_F(DisplayProcess, ExitFromAHandlerThatInterruptsARetraceWaitEndsTheProgram) {
  const Device d{1920, 1080, 32};
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    PtyProcess p({fbrt::test::app("tapp_fb"), "exit-in-retrace"}, env(d));
    ASSERT_TRUE(p.wait_for("R")) << p.errors();
    p.signal(SIGALRM);
    p.wait(10s);
    // A hung ending is killed by the wait, which shows in the status.
    ASSERT_EQ(p.exit_code(), 7) << "signal " << p.term_signal() << ": " << p.errors();
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
    EXPECT_EQ(geometry(), own(d));
  }
}

// A stop gives the display back and continuing presents all of it again:
// what the console drew meanwhile (here: zeros written into the device) is
// replaced, even where the picture itself did not change. On a terminal of
// its own the program cannot really stop, so the stop is followed at once by
// the steps of continuing.
TEST_F(DisplayProcess, AStopAndContinuePresentTheWholePictureAgain) {
  const Device d{1920, 1080, 32};
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")}, env(d));
  ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  // Row 150 of the face, above the tubes, which the clock draws only once:
  // at (960, 360) on the monitor.
  const auto at = [this] {
    const Image img = screen_.shot();
    if (img.width != 1920) return std::vector<int>{};
    const std::uint8_t* q = img.rgb.data() + (std::size_t{360} * 1920 + 960) * 3;
    return std::vector<int>{q[0], q[1], q[2]};
  };
  const std::vector<int> face{108, 128, 112}, black{0, 0, 0};
  const auto becomes = [&](const std::vector<int>& want) {
    return fbrt::test::eventually([&] { return at() == want; });
  };
  ASSERT_TRUE(becomes(face)) << "the face never reached the monitor";
  const std::string zeros(std::size_t{1920} * 1080 * 4, '\0');
  {
    const int fd = open(screen_.fb().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), fbrt::fbdev::kVirtualHeaderBytes),
              static_cast<ssize_t>(zeros.size()));
    close(fd);
  }
  EXPECT_EQ(at(), black);
  p.signal(SIGTSTP);
  EXPECT_TRUE(becomes(face));
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
}

// Another process that watches the file (a viewer, a remote screen) learns
// from its header page of every frame and of whose the display is: the
// console's before the first mode switch and after the end, the program's
// picture in between.
TEST_F(DisplayProcess, WatchersOfTheFileLearnOfEachFrameAndOfWhoseTheDisplayIs) {
  const Device d{1280, 720, 32};
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")}, env(d));
  ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
  ASSERT_TRUE(p.wait_reading());
  const int fd = open(screen_.fb().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* page = mmap(nullptr, fbrt::fbdev::kVirtualHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(page, MAP_FAILED);
  const fbrt::fbdev::VirtualLive& live = fbrt::fbdev::live_of(page);
  EXPECT_EQ(live.shown.load(), 0u);
  const std::uint32_t before = live.frames.load();
  p.type("1\r");
  EXPECT_TRUE(fbrt::test::eventually([&] { return live.shown.load() == 1; }));
  // The first frame is the whole display; the clock's seconds change more.
  EXPECT_TRUE(fbrt::test::eventually([&] { return live.frames.load() - before >= 3; }));
  EXPECT_LE(live.top.load(), live.bottom.load());
  EXPECT_LE(live.bottom.load(), d.height);
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_EQ(live.shown.load(), 0u);
  munmap(page, fbrt::fbdev::kVirtualHeaderBytes);
}

// Without any framebuffer device the screen goes to the per-user virtual
// framebuffer; shutdown says where and how to see the last picture kept
// beside it, once the program set a screen mode, and only when nobody chose
// that file. The commands it names run as printed: the tools built beside
// the program by their full paths, or by their names where PATH finds them.
TEST(StandIn, TheDefaultVirtualFramebufferIsNamedAtShutdown) {
  struct stat st {};
  if (stat("/dev/fb0", &st) == 0 || stat("/dev/dri", &st) == 0)
    GTEST_SKIP() << "this machine has a framebuffer device";
  const fbrt::test::TempDir dir;
  const std::string file = dir.path() + "/fbrt-fb0";
  const std::string said = "the screen was drawn into the virtual framebuffer " + file;
  // The tools of the program's own build (a cross build's, where the tests
  // run its programs); fbview is built where SDL2 is, and without it there
  // is none to name by path.
  const std::string fbshot = fbrt::test::programs_built("tools/fbshot/fbshot");
  const std::string viewer = fbrt::test::programs_built("tools/fbview/fbview");
  const std::string fbview = access(viewer.c_str(), X_OK) == 0 ? viewer : "fbview";
  const std::string tools_path =
      fbshot.substr(0, fbshot.rfind('/')) + ":" + viewer.substr(0, viewer.rfind('/'));
  const auto how = [&](const std::string& shot, const std::string& view) {
    return shot + " --last " + file + " OUT.png writes it, and " + view + " " + file;
  };
  struct Case {
    std::vector<std::string> argv;
    std::string framebuffer;
    std::string path;
    std::string how;  // "": no message
  };
  const Case cases[] = {
      {{fbrt::test::app("tapp_fb"), "rgb16", "shown"}, "", "/nonexistent", how(fbshot, fbview)},
      {{fbrt::test::app("tapp_fb"), "rgb16", "shown"}, "", tools_path, how("fbshot", "fbview")},
      {{fbrt::test::app("tapp_fb"), "rgb16", "shown"}, file, "/nonexistent", ""},
      {{fbrt::test::app("tapp_core"), "ret42"}, "", "/nonexistent", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1] + " FRAMEBUFFER=" + c.framebuffer + " PATH=" + c.path);
    PtyProcess p(c.argv, {"FRAMEBUFFER=" + c.framebuffer, "XDG_RUNTIME_DIR=" + dir.path(),
                          "PATH=" + c.path, "ASAN_OPTIONS=verify_asan_link_order=0"});
    if (c.argv[1] == "rgb16") {
      ASSERT_TRUE(p.wait_for("R")) << p.errors();
      p.type("q");
    }
    p.wait();
    const bool message = !c.how.empty();
    EXPECT_EQ(p.errors().find(said) != std::string::npos, message) << p.errors();
    if (message) {
      EXPECT_NE(p.errors().find(c.how), std::string::npos) << p.errors();
    }
    EXPECT_EQ(std::count(p.errors().begin(), p.errors().end(), '\n'), message ? 1 : 0)
        << p.errors();
  }
}

}  // namespace
