// Faults injected from outside, each survived: a framebuffer that refuses a
// geometry or cannot be opened, no sound device, a mouse whose writer went
// away, a full disk, the terminal hung up or at end of input at the clock's
// menu, and a wrong address faulting inside the application window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/sequences.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::PtyProcess;

using fbrt::test::kShowCursor;

class Fault : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }

  // The environment of every run: the framebuffer (a virtual one in the
  // test's directory unless given) and its fallback there too, the
  // sanitizers' link-order check off.
  std::vector<std::string> env(std::vector<std::string> more = {}, std::string fb = "") const {
    std::vector<std::string> e = {"FRAMEBUFFER=" + (fb.empty() ? dir_ + "/fb" : fb),
                                  "XDG_RUNTIME_DIR=" + dir_, "TZ=UTC",
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
    e.insert(e.end(), more.begin(), more.end());
    return e;
  }
  PtyProcess clock(std::vector<std::string> more = {}, std::string fb = "") const {
    return PtyProcess({fbrt::test::built("app/clock/tubeclock")},
                      env(std::move(more), std::move(fb)));
  }
  // Chooses a mode at the menu once the clock reads it, and ends the clock
  // with a key: the key waits behind the line and ends the time loop after
  // its first pass.
  static void run_clock(PtyProcess& p, const std::string& choice) {
    ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
    ASSERT_TRUE(p.wait_reading()) << p.output();
    p.type(choice + "\r");
    p.type("k");
    p.wait();
  }
  fbrt::test::TempDir temp_;
  const std::string dir_ = temp_.path();
};

// A device that refuses every geometry and runs at 8 bits through a palette,
// which the library cannot present an emulated screen on.
TEST_F(Fault, FramebufferRefusingTheGeometry) {
  auto p = clock({"FBRT_VIRTUAL_REFUSE=1", "FBRT_VIRTUAL_MODE=640x480x8"});
  run_clock(p, "1");
  EXPECT_EQ(p.exit_code(), 104) << p.output() << p.errors();
  EXPECT_NE(p.output().find("Error setting variable information."), std::string::npos)
      << p.output();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

// A device node with no driver behind it (major 240 is reserved for local
// use and has none here) fails to open even for root, as /dev/fb0 does
// without its driver; /dev/null opens but answers no framebuffer request.
TEST_F(Fault, FramebufferDeviceThatCannotBeUsed) {
  const std::string node = dir_ + "/fb0";
  ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(240, 0)), 0);
  const struct {
    std::string path;
    const char* why;
  } cases[] = {{node, "could not be opened"}, {"/dev/null", "is not a framebuffer"}};
  for (const auto& c : cases) {
    auto p = clock({}, c.path);
    run_clock(p, "0");
    EXPECT_EQ(p.exit_code(), 104) << c.path << ": " << p.errors();
    EXPECT_NE(p.errors().find("The framebuffer " + c.path + " " + c.why), std::string::npos)
        << p.errors();
    // The screen went to the virtual framebuffer in the fallback place.
    EXPECT_EQ(access((dir_ + "/fbrt-fb0").c_str(), F_OK), 0) << c.path;
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before())) << c.path;
  }
}

TEST_F(Fault, NoSoundDeviceForTheBell) {
  // An ALSA configuration that defines no device at all.
  std::ofstream(dir_ + "/asound.conf") << "\n";
  auto p = clock({"ALSA_CONFIG_PATH=" + dir_ + "/asound.conf"});
  ASSERT_TRUE(p.wait_for("1280x1024"));
  // Two wrong choices ring the bell; the menu goes on reading. Each line is
  // typed when the clock reads again after the bell (the echo comes first).
  std::size_t echoed = p.output().size();
  for (const std::string line : {"x\r", "9\r", "0\r"}) {
    ASSERT_TRUE(p.wait_reading()) << "before " << line;
    p.type(line);
    ASSERT_TRUE(p.wait_for(line + "\r\n", 10s, echoed)) << p.output();
    echoed = p.output().size();
  }
  p.type("k");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.output() << p.errors();
}

TEST_F(Fault, MouseFifoClosedByItsWriter) {
  const std::string fifo = dir_ + "/mouse";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtyProcess p({fbrt::test::app("tapp_fault"), "mouse"}, env({"FBRT_MOUSE_DEVICE=" + fifo}));
  // The program opens the mouse again after start-up; a packet written
  // before that would be lost with the first reading end.
  ASSERT_TRUE(fbrt::test::eventually(
      [&] { return p.errors().find("opened=") != std::string::npos; }, 10s, [&] { p.drain(20ms); }))
      << p.errors();
  // The program holds the reading end open (without blocking) from start-up.
  int w = -1;
  ASSERT_TRUE(fbrt::test::eventually([&] {
    w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    return w >= 0;
  }));
  const unsigned char packet[] = {0x09, 10, 0};  // left button, 10 to the right
  ASSERT_EQ(write(w, packet, sizeof packet), 3);
  close(w);
  p.type("k");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  EXPECT_NE(p.errors().find("opened=-1"), std::string::npos) << p.errors();
  EXPECT_NE(p.errors().find("x=650 "), std::string::npos) << p.errors();
  EXPECT_NE(p.errors().find("buttons=1"), std::string::npos) << p.errors();
}

TEST_F(Fault, FullDiskForTheFileDevice) {
  for (const char* scenario : {"full", "fullbuffered"}) {
    PtyProcess p({fbrt::test::app("tapp_fault"), scenario}, env());
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << scenario << ": " << p.errors();
    EXPECT_NE(p.errors().find("error=3"), std::string::npos) << scenario << ": " << p.errors();
  }
  // With the trap set the failed write abandons the application and the
  // error is reported.
  PtyProcess p({fbrt::test::app("tapp_fault"), "fulltrap"}, env());
  p.wait();
  EXPECT_EQ(p.exit_code(), 3) << p.errors();
  EXPECT_NE(p.output().find("RUN-TIME ERROR 3: I/O"), std::string::npos) << p.output();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

TEST_F(Fault, TerminalHungUpAtTheMenu) {
  auto p = clock();
  ASSERT_TRUE(p.wait_for("1280x1024"));
  p.signal(SIGHUP);
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGHUP);
  EXPECT_NE(p.output().find(kShowCursor), std::string::npos);
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

// Standard input at its end: nobody can choose, so the clock ends at once
// as an abort at the menu does (result 3), instead of ringing for ever.
TEST_F(Fault, EndOfInputAtTheMenu) {
  std::string emulator;
  for (const std::string& w : fbrt::test::emulator()) emulator += w + " ";
  const std::string run = "cd '" + dir_ + "' && FRAMEBUFFER='" + dir_ + "/fb' XDG_RUNTIME_DIR='" +
                          dir_ + "' timeout 20 " + emulator +
                          fbrt::test::built("app/clock/tubeclock") + " </dev/null >out 2>&1";
  const int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "124 means it never ended";
}

TEST_F(Fault, WrongAddressForACopyFaultsInsideTheWindow) {
  PtyProcess p({fbrt::test::app("tapp_fault"), "copyfault"}, env());
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGSEGV) << p.errors();
  // The fault handler put the terminal back and showed the cursor.
  EXPECT_NE(p.output().find(kShowCursor), std::string::npos);
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

}  // namespace
