// Programs under a file-size limit (ulimit -f): a virtual framebuffer file
// that would pass it is refused like one on a full filesystem, and the
// program goes on, instead of being ended by SIGXFSZ at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "presenter_probe.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;
using fbrt::test::size_of;

// A new file holds two pages of its start-up geometry, 1280x720x16.
constexpr off_t kDeviceBytes = off_t{fbrt::fbdev::kVirtualHeaderBytes} + 1280 * 720 * 2 * 2;

TEST(Limits, AFileSizeLimitRefusesANewVirtualFramebufferAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    int limit_blocks;  // of 512 bytes, as the POSIX shell's ulimit -f counts
    bool made_before;  // a complete device from an earlier run, without the limit
    const char* said;  // in standard error; nullptr: nothing at all
    off_t size_after;
  };
  const Case cases[] = {
      // Below even the scratch memory of the start-up screen (1280x720 at 16
      // bits) that is drawn into when no framebuffer can be used.
      {"below the scratch memory", 1000, false,
       "could not be opened (File too large); nothing was shown", 0},
      {"below the file", 7000, false, "could not be opened (File too large); nothing was shown", 0},
      {"above the file", 40000, false, nullptr, kDeviceBytes},
      {"an existing file", 1000, true, nullptr, kDeviceBytes},
  };
  for (const Case& c : cases) {
    const fbrt::test::ScreenFiles screen("limits");
    const std::string runtime_dir = screen.beside("run");
    ASSERT_EQ(mkdir(runtime_dir.c_str(), 0700), 0);
    const std::vector<std::string> env = {screen.env(), "XDG_RUNTIME_DIR=" + runtime_dir};
    if (c.made_before) {
      PtyProcess first({fbrt::test::app("tapp_fb"), "palette"}, env);
      first.wait();
      ASSERT_EQ(first.exit_code(), 0) << first.errors();
    }
    PtyProcess p({"/bin/sh", "-c",
                  "ulimit -f " + std::to_string(c.limit_blocks) + " && exec " +
                      fbrt::test::app_command("tapp_fb") + " palette"},
                 env);
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << c.name << ": signal " << p.term_signal() << ": " << p.errors();
    if (c.said) {
      EXPECT_NE(p.errors().find(c.said), std::string::npos) << c.name << ": " << p.errors();
    } else {
      EXPECT_EQ(p.errors(), "") << c.name;
    }
    EXPECT_EQ(size_of(screen.fb()), c.size_after) << c.name;
  }
}

// An existing device under a file-size limit below its header (ulimit -f 0,
// or 2 blocks: 1 KiB) refuses every change with one line that says why,
// writes nothing of its header, and the program's mode switch carries on as
// on a device that refuses: at every depth, never ended by SIGXFSZ. On a
// device of 16 or 32 bits the program's 8-bit mode is emulated, which takes
// the presenter's thread: an emulator that runs no threads tries the 8-bit
// device alone.
TEST(Limits, AnExistingDeviceUnderALimitBelowItsHeaderRefusesEveryChange) {
  for (const char* mode : {"640x480x8", "640x480x16", "640x480x32"}) {
    if (std::string(mode) != "640x480x8" && !fbrt::test::presenter_runs()) continue;
    for (const int blocks : {0, 2}) {
      const std::string name = std::string(mode) + ", ulimit -f " + std::to_string(blocks);
      const fbrt::test::ScreenFiles screen("limits");
      const std::string runtime_dir = screen.beside("run");
      ASSERT_EQ(mkdir(runtime_dir.c_str(), 0700), 0);
      const std::vector<std::string> env = {screen.env(), "XDG_RUNTIME_DIR=" + runtime_dir,
                                            std::string("FBRT_VIRTUAL_MODE=") + mode};
      PtyProcess first({fbrt::test::app("tapp_fb"), "palette"}, env);
      first.wait();
      ASSERT_EQ(first.exit_code(), 0) << first.errors();
      const std::string before =
          fbrt::test::contents(screen.fb()).substr(0, sizeof(fbrt::fbdev::VirtualHeader));
      PtyProcess p({"/bin/sh", "-c",
                    "ulimit -f " + std::to_string(blocks) + " && exec " +
                        fbrt::test::app_command("tapp_fb") + " palette"},
                   env);
      p.wait();
      EXPECT_EQ(p.exit_code(), 0) << name << ": signal " << p.term_signal() << ": " << p.errors();
      const std::string said = "fbrt: the virtual framebuffer " + screen.fb() +
                               " refuses every change (geometry, page, colours, blanking): this "
                               "process may write no more than " +
                               std::to_string(blocks * 512) + " bytes of a file (ulimit -f)";
      const std::size_t at = p.errors().find(said);
      EXPECT_NE(at, std::string::npos) << name << ": " << p.errors();
      EXPECT_EQ(p.errors().find(said, at + 1), std::string::npos) << name << ": said twice";
      const std::string after =
          fbrt::test::contents(screen.fb()).substr(0, sizeof(fbrt::fbdev::VirtualHeader));
      EXPECT_TRUE(after == before) << name << ": the header was written";
    }
  }
}

}  // namespace
