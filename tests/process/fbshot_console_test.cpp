// fbshot --restore-console where there is no virtual console to give back:
// a pseudo-terminal, another device, a path that is not there. It changes
// nothing and says why. (On a virtual console the system tests' `killed`
// scenario runs it.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty.h"

namespace {

using fbrt::test::PtyProcess;

TEST(FbshotConsole, RefusesWhatIsNoVirtualConsole) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--restore-console"}, "fbshot: standard input is not a virtual console"},
      {{"--restore-console", "/dev/null"}, "fbshot: /dev/null is not a virtual console"},
      {{"--restore-console", "/nonexistent/tty1"}, "fbshot: /nonexistent/tty1: No such file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), fbrt::test::built("tools/fbshot/fbshot"));
    PtyProcess p(argv);
    p.wait();
    EXPECT_EQ(p.exit_code(), 1) << c.said;
    EXPECT_NE(p.errors().find(c.said), std::string::npos) << p.errors();
    // The terminal it ran on is as it was.
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before())) << c.said;
  }
}

}  // namespace
