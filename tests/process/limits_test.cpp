// Programs under a file-size limit (ulimit -f): a virtual framebuffer file
// that would pass it is refused like one on a full filesystem, and the
// program goes on, instead of being ended by SIGXFSZ at start-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;

constexpr off_t kDeviceBytes =
    off_t{fbrt::fbdev::kVirtualHeaderBytes} + fbrt::fbdev::kVirtualMemoryBytes;

off_t size_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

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
      {"below the file", 8000, false, "could not be opened (File too large); nothing was shown", 0},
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

}  // namespace
