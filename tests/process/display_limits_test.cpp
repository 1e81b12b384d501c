// Resource limits a user may run a program under, met on the display's
// paths with a clear message or not at all: the memory of an emulated
// screen and of its presenter is no file (a file-size limit does not reach
// it), and the presenter's memory counts against a data limit, which then
// leaves the picture unshown with a line saying why instead of an abort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenter_probe.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;

TEST(DisplayLimits, AProgramUnderALimitRunsOrSaysWhatItNeeded) {
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "limits mean other things under qemu-user";
  if (!fbrt::test::presenter_runs()) GTEST_SKIP() << "programs run no threads here";
  struct Case {
    const char* limit;  // the shell's ulimit option and value
    const char* scenario;
    const char* device;
    int status;
    const char* says;  // on standard error, or nullptr for nothing
  };
  const Case cases[] = {
      // The library commits its window's blocks as they are taken: below a
      // gigabyte of data the C library still has room for its own.
      {"-d 150000", "rgb16", "1920x1080x16", 0, nullptr},
      {"-d 400000", "rgb16", "1920x1080x16", 0, nullptr},
      // The presenter's copy of a 2560x1600 page does not fit.
      {"-d 90000", "exit-while-shown", "1920x1080x32", 7, "`ulimit -d` limits"},
      // An emulated screen's memory is no file: a mode switch under a
      // file-size limit does not end the program with SIGXFSZ.
      {"-f 1000", "rgb16", "1920x1080x16", 0, nullptr},
      {"-f 1000", "exit-while-shown", "1920x1080x32", 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ulimit " << c.limit << " " << c.scenario);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's shadow memory alone is more than any such data limit.
    if (c.limit[1] == 'd') continue;
#endif
    fbrt::test::ScreenFiles screen{"limits"};
    const std::vector<std::string> env = {screen.env(), "FBRT_VIRTUAL_KMS=1",
                                          std::string("FBRT_VIRTUAL_MODE=") + c.device};
    // The device is made first, without the limit: a new framebuffer file
    // is a file of the user's.
    {
      PtyProcess made({fbrt::test::app("tapp_fb"), "none"}, env);
      made.wait();
    }
    const std::string command = std::string("ulimit ") + c.limit + " && exec " +
                                fbrt::test::app("tapp_fb") + " " + c.scenario;
    PtyProcess p({"/bin/sh", "-c", command}, env);
    p.wait();
    EXPECT_EQ(p.term_signal(), 0) << p.errors();
    EXPECT_EQ(p.exit_code(), c.status) << p.errors();
    EXPECT_EQ(p.errors().find("terminate called"), std::string::npos) << p.errors();
    if (c.says)
      EXPECT_NE(p.errors().find(c.says), std::string::npos) << p.errors();
    else
      EXPECT_EQ(p.errors(), "");
  }
}

}  // namespace
