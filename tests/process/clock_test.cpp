// tubeclock as a whole process on a pseudo-terminal and a virtual
// framebuffer: its options, the menu, the choice of mode, the face through
// fbshot (also paced by the retrace), the end on a key; and the time
// intrinsics under a faked time of day.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "presenter_probe.h"
#include "support/eventually.h"
#include "support/golden.h"
#include "support/pty.h"
#include "support/screen_files.h"
#include "support/sequences.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::Image;
using fbrt::test::onlcr;
using fbrt::test::PtyProcess;

using fbrt::test::kClear;
using fbrt::test::kHideCursor;
using fbrt::test::kNoblank;

// The menu as the terminal receives it: the form feed becomes clearing the
// screen, and the pty turns each LF into CR LF.
std::string menu_on_terminal() {
  const std::string pad(22, ' '), blank = "::" + std::string(24, ' ') + "::", rule(28, ':');
  std::string m = "\r\n";
  for (const std::string& line :
       {rule, blank, std::string("::  Select display mode   ::"), blank,
        std::string("::      0:  320x200       ::"), std::string("::      1:  640x480       ::"),
        std::string("::      2:  800x600       ::"), std::string("::      3: 1024x768       ::"),
        std::string("::      4: 1280x1024      ::"), blank, rule})
    m += pad + line + "\r\n";
  return kNoblank + kClear + onlcr(m + "\r\n");
}

struct Geometry {
  std::uint32_t width, height, bits;
  bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
  return o << g.width << "x" << g.height << "x" << g.bits;
}
constexpr Geometry kStartup{1280, 720, 16};

// libfaketime works inside the C library of the program it is loaded into;
// a program under qemu-user reads the time through the emulator's system
// calls, which it cannot reach.
bool time_can_be_faked() { return fbrt::test::emulator().empty(); }

class ClockProcess : public testing::Test {
 protected:
  std::vector<std::string> env() const {
    return {screen_.env(), "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  PtyProcess clock(std::vector<std::string> args = {}) {
    args.insert(args.begin(), fbrt::test::built("app/clock/tubeclock"));
    return PtyProcess(args, env());
  }
  // tubeclock with its time of day fixed (or started) by faketime at `when`.
  PtyProcess clock_at(const std::string& when, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"faketime", "-f", when, fbrt::test::built("app/clock/tubeclock")});
    return PtyProcess(args, env());
  }
  Geometry geometry() const {
    fbrt::fbdev::VirtualHeader h;
    return screen_.header(h) ? Geometry{h.var.xres, h.var.yres, h.var.bits_per_pixel} : Geometry{};
  }
  // Waits until the virtual framebuffer has the geometry.
  bool wait_geometry(Geometry g, std::chrono::milliseconds timeout = 10s) const {
    return fbrt::test::eventually([&] { return geometry() == g; }, timeout, 5ms);
  }
  Image shot() const { return screen_.shot(); }
  // Takes pictures of the screen until one matches the golden picture `name`.
  testing::AssertionResult face_becomes(const std::string& name,
                                        std::chrono::milliseconds timeout = 10s) const {
    Image want;
    const std::string golden = std::string(FBRT_GOLDEN_DIR) + "/" + name + ".png";
    if (!fbrt::test::read_png(golden, want)) return testing::AssertionFailure() << "no " << golden;
    Image img;
    const auto matches = [&] {
      img = shot();
      return img.width == want.width && img.height == want.height && img.rgb == want.rgb;
    };
    if (fbrt::test::eventually(matches, timeout)) return testing::AssertionSuccess();
    // Only the in-process face tests write golden pictures: a picture taken
    // here at the end of the wait may show a later time.
    const char* update = std::getenv("FBRT_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
      return testing::AssertionFailure() << "the screen never matched " << golden;
    return fbrt::test::matches_golden(name, img);  // reports the difference
  }
  fbrt::test::ScreenFiles screen_{"clock"};
};

TEST_F(ClockProcess, MenuThenAChoiceThenAKeyEndsWith104) {
  auto p = clock();
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  p.drain();
  EXPECT_EQ(p.output(), menu_on_terminal());  // nothing else before the choice
  EXPECT_EQ(geometry(), kStartup);
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  ASSERT_TRUE(wait_geometry({640, 480, 8}));
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
  EXPECT_EQ(geometry(), kStartup);  // mode 3 put the start-up geometry back
  EXPECT_EQ(p.output().find('\a'), std::string::npos);
}

TEST_F(ClockProcess, OnlyTheFirstCharacterOfTheLineCounts) {
  struct Case {
    const char* line;
    Geometry mode;
  };
  const Case cases[] = {
      {"0\r", {320, 200, 8}}, {"1\r", {640, 480, 8}},  {"12\r", {640, 480, 8}},
      {"2\r", {800, 600, 8}}, {"3\r", {1024, 768, 8}}, {"4x\r", {1280, 1024, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    screen_.reset();
    auto p = clock();
    ASSERT_TRUE(p.wait_for(menu_on_terminal()));
    ASSERT_TRUE(p.wait_reading());
    p.type(c.line);
    EXPECT_TRUE(wait_geometry(c.mode)) << geometry();
    p.type(" ");
    p.wait();
    EXPECT_EQ(p.exit_code(), 104);
  }
}

// Types a line once the program reads again and waits for its echo. After a
// wrong line the program sounds the bell and opens the console again, which
// throws away what was typed meanwhile; the echo comes before all that, so
// the next read waited for is the one after the open.
testing::AssertionResult type_line(PtyProcess& p, const std::string& line,
                                   const std::string& expected) {
  if (!p.wait_reading()) return testing::AssertionFailure() << "the program does not read";
  p.type(line);
  if (!p.wait_for(expected)) return testing::AssertionFailure() << "no echo of " << line;
  return testing::AssertionSuccess();
}

TEST_F(ClockProcess, AWrongLineSoundsTheBellAndWaitsWithoutRewritingTheMenu) {
  auto p = clock();
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  std::string expected = menu_on_terminal();
  // Each line is echoed (CR, then LF, which the pty sends as CR LF); the bell
  // itself is a tone, never a byte on the terminal.
  for (const std::string line : {"5\r", "x\r", "\r", "9\r"}) {
    expected += line + "\r\n";
    ASSERT_TRUE(type_line(p, line, expected)) << p.output();
    ASSERT_TRUE(p.wait_reading());  // the bell has sounded; nothing more comes
    p.drain(20ms);
    EXPECT_EQ(p.output(), expected) << "after " << line;
    EXPECT_EQ(geometry(), kStartup);
  }
  ASSERT_TRUE(type_line(p, "2\r", expected + "2\r\r\n"));
  EXPECT_TRUE(wait_geometry({800, 600, 8}));
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
}

// Keys typed while the program writes its screen and menu: the terminal holds
// the program's output from the start, so it waits in its first write, with
// raw mode already set. The keys are typed and reach the terminal's input
// queue before the output goes on; opening the console after the menu throws
// them away.
TEST_F(ClockProcess, KeysTypedWhileTheMenuIsWrittenAreThrownAway) {
  const std::string menu = menu_on_terminal();
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")}, env(), fbrt::test::Output::held);
  ASSERT_TRUE(p.wait_writing());
  ASSERT_FALSE(fbrt::test::same_settings(p.settings(), p.settings_before()));  // raw mode
  p.type("1\r");
  ASSERT_TRUE(p.wait_queued(2));
  p.release_output();
  ASSERT_TRUE(p.wait_for(menu));
  ASSERT_TRUE(p.wait_reading());
  p.drain(20ms);
  EXPECT_EQ(p.output(), menu);  // not even echoed
  EXPECT_EQ(geometry(), kStartup);
  p.type("3\r");
  EXPECT_TRUE(wait_geometry({1024, 768, 8})) << geometry();
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
}

// Ctrl-C at the menu aborts through the console; in the time loop it is just
// a waiting key.
TEST_F(ClockProcess, CtrlCAbortsAtTheMenuAndEndsTheClockLikeAnyKey) {
  {
    auto p = clock();
    ASSERT_TRUE(p.wait_for(menu_on_terminal()));
    ASSERT_TRUE(p.wait_reading());
    p.type("\x03");
    p.wait();
    EXPECT_EQ(p.exit_code(), 3);
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
  }
  screen_.reset();
  auto p = clock();
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  ASSERT_TRUE(wait_geometry({640, 480, 8}));
  p.type("\x03");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
  EXPECT_EQ(geometry(), kStartup);
}

// A framebuffer that refuses the geometry: the mode is emulated, so the
// library has nothing to complain about, the device keeps its own geometry
// and the clock runs until a key ends it.
TEST_F(ClockProcess, ARefusedModeIsEmulated) {
  if (!fbrt::test::presenter_runs()) GTEST_SKIP() << "programs run no threads under this emulator";
  auto env_refusing = env();
  env_refusing.push_back("FBRT_VIRTUAL_REFUSE=1");
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")}, env_refusing);
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(kHideCursor));
  // The face reaches the device's own memory, presented at its geometry,
  // while the clock goes on in its time loop.
  EXPECT_TRUE(fbrt::test::eventually([&] {
    return fbrt::test::drawn_on(fbrt::test::first_page(screen_.fb()));
  })) << "the emulated face never reached the device";
  EXPECT_TRUE(p.running());
  EXPECT_EQ(geometry(), kStartup);
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
  EXPECT_EQ(p.output().find("Error setting variable information."), std::string::npos)
      << p.output();
  EXPECT_EQ(geometry(), kStartup);
}

TEST_F(ClockProcess, CommandLineWordsThatAreNoOptionsChangeNothing) {
  auto p = clock({"0", "4", "x", "-"});
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  p.drain();
  EXPECT_EQ(p.output(), menu_on_terminal());
  p.type("2\r");
  EXPECT_TRUE(wait_geometry({800, 600, 8})) << geometry();
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
}

// The options are read before the library starts: the help, the version and
// a mistaken option switch nothing, neither the terminal nor the screen.
TEST_F(ClockProcess, HelpVersionAndAWrongOptionSwitchNothing) {
  const std::string usage = "usage: tubeclock [--paced]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--help"}, 0, usage + "Shows the local time full-screen", ""},
      {{"-h"}, 0, usage, ""},
      {{"3", "--paced", "--help"}, 0, usage, ""},
      {{"--version"}, 0, std::string("tubeclock (fbrt) ") + FBRT_VERSION + "\n", ""},
      {{"--pace"}, 2, "", "tubeclock: unknown option --pace\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto p = clock(c.args);
    p.wait();
    EXPECT_EQ(p.exit_code(), c.status) << p.errors();
    // Written as it is: no raw mode, so the terminal turns LF into CR LF.
    EXPECT_EQ(p.output().rfind(onlcr(c.out), 0), 0u) << p.output();
    EXPECT_EQ(p.errors().rfind(c.err, 0), 0u) << p.errors();
    EXPECT_EQ(p.output().find('\033'), std::string::npos) << "an escape sequence: " << p.output();
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
    EXPECT_NE(access(screen_.fb().c_str(), F_OK), 0) << "the framebuffer was opened";
  }
}

// The whole way from the menu to the screen at a fixed time, through the
// colour map the clock loads: the same pictures as the in-process faces,
// also when the clock is paced by the retrace.
TEST_F(ClockProcess, FacesAtAFixedTimeMatchTheGoldenPictures) {
  if (!time_can_be_faked()) GTEST_SKIP() << "no faked time for an emulated program";
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--paced"}}) {
    for (const char key : {'0', '1', '2', '3', '4'}) {
      std::string trace(1, key);
      for (const std::string& o : options) trace.append(" ").append(o);
      SCOPED_TRACE(trace);
      screen_.reset();
      auto p = clock_at("2024-12-31 23:59:59", options);
      ASSERT_TRUE(p.wait_for(menu_on_terminal()));
      ASSERT_TRUE(p.wait_reading());
      p.type(std::string(1, key) + "\r");
      EXPECT_TRUE(face_becomes(std::string("clock-") + key));
      p.type("q");
      p.wait();
      EXPECT_EQ(p.exit_code(), 104);
    }
  }
}

TEST_F(ClockProcess, MidnightShowsZerosOnTheNextPass) {
  if (!time_can_be_faked()) GTEST_SKIP() << "no faked time for an emulated program";
  // A second early, so that the face is drawn before its last second begins.
  auto p = clock_at("@2024-12-31 23:59:58.0");
  ASSERT_TRUE(p.wait_for(menu_on_terminal()));
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  EXPECT_TRUE(face_becomes("clock-1", 3s));
  EXPECT_TRUE(face_becomes("clock-1-midnight", 3s));
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104);
}

// The loop's end, seen from inside: a key waiting before the face is drawn
// ends the loop after one whole pass, and the key is still there to read.
TEST_F(ClockProcess, AWaitingKeyEndsTheLoopAfterOneCompletePassAndStaysUnread) {
  PtyProcess p({fbrt::test::app("tapp_clock_loop")}, env());
  ASSERT_TRUE(p.wait_for(kNoblank));  // raw mode is set: no flush will take the key
  p.type("k");
  ASSERT_TRUE(p.wait_for("R:"));
  p.wait();
  EXPECT_NE(p.output().find("R: waits=0 broken=0 complete=1 key=107"), std::string::npos)
      << p.output();
  EXPECT_EQ(p.exit_code(), 104);
}

// The paced loop, seen from inside: the wait between passes comes after
// every complete pass, until a key is waiting, which ends the loop at once
// after the next pass and is still there to read.
TEST_F(ClockProcess, ThePacedLoopWaitsAfterEveryCompletePassUntilAKey) {
  PtyProcess p({fbrt::test::app("tapp_clock_loop"), "paced"}, env());
  ASSERT_TRUE(p.wait_for("W: 3"));
  p.type("k");
  ASSERT_TRUE(p.wait_for("R:"));
  p.wait();
  int waits = 0, broken = -1, complete = -1, key = -1;
  const std::string out = p.output();
  ASSERT_EQ(std::sscanf(out.c_str() + out.find("R:"), "R: waits=%d broken=%d complete=%d key=%d",
                        &waits, &broken, &complete, &key),
            4)
      << out;
  EXPECT_GE(waits, 3);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(p.exit_code(), 104);
}

// The time intrinsics under faketime, through a test application.
struct TimeCase {
  const char* when;
  const char* scenario;
  std::vector<long long> want;
  const char* tz = "UTC";
};

std::vector<long long> numbers_after_r(const std::string& out) {
  std::vector<long long> v;
  const auto at = out.find("R:");
  if (at == std::string::npos) return v;
  std::istringstream in(out.substr(at + 2));
  long long n;
  while (in >> n) v.push_back(n);
  return v;
}

std::vector<long long> run_time_app(const std::string& when, const std::string& scenario,
                                    const std::string& tz = "UTC") {
  PtyProcess p(
      {"faketime", "-f", when, fbrt::test::app("tapp_clock_time"), scenario},
      {"TZ=" + tz, "FAKETIME_DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=verify_asan_link_order=0"});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  return numbers_after_r(p.output());
}

TEST(TimeProcess, DateTimeRecordAtFixedTimes) {
  if (!time_can_be_faked()) GTEST_SKIP() << "no faked time for an emulated program";
  const TimeCase cases[] = {
      // 31 December 2024 was a Tuesday.
      {"2024-12-31 23:59:59", "record", {124, 12, 31, 23, 59, 59, 0, 2}},
      {"@2024-12-31 23:59:59.5", "hundredths", {124, 12, 31, 23, 59, 59, 99, 2}},
      {"2000-02-29 12:34:56", "record", {100, 2, 29, 12, 34, 56, 0, 2}},
      // Years past 2155 wrap the year byte.
      {"2155-06-01 00:00:00", "record", {255, 6, 1, 0, 0, 0, 0, 0}},
      {"2156-01-01 00:00:00", "record", {0, 1, 1, 0, 0, 0, 0, 4}},
      // A zone that counts leap seconds reports the one at the end of 2016.
      {"2016-12-31 23:59:60", "record", {116, 12, 31, 23, 59, 60, 0, 6}, "right/UTC"},
  };
  for (const TimeCase& c : cases)
    EXPECT_EQ(run_time_app(c.when, c.scenario, c.tz), c.want) << c.when << " " << c.tz;
}

}  // namespace
