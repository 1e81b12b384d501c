// The installed tubeclock (from the Debian package), run when the package
// test names it in FBRT_TEST_INSTALLED_CLOCK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/pty.h"
#include "support/sequences.h"

namespace {

using fbrt::test::kHideCursor;

using namespace std::chrono_literals;

TEST(Installed, ClockRunsFromThePackage) {
  const char* clock = std::getenv("FBRT_TEST_INSTALLED_CLOCK");
  if (!clock || !*clock) GTEST_SKIP() << "FBRT_TEST_INSTALLED_CLOCK is not set";
  const fbrt::test::TempDir dir;
  const std::string fb = dir / "installed.fb";
  fbrt::test::PtyProcess p({clock}, {"FRAMEBUFFER=" + fb});
  ASSERT_TRUE(p.wait_for("Select display mode")) << p.output() << p.errors();
  ASSERT_TRUE(p.wait_reading());
  p.type("1\r");
  ASSERT_TRUE(p.wait_for(kHideCursor));
  std::this_thread::sleep_for(300ms);
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

}  // namespace
