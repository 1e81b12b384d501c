// The installed tubeclock (from the Debian package), run when the package
// test names it in FBRT_TEST_INSTALLED_CLOCK.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"
#include "support/sequences.h"

namespace {

using fbrt::test::kHideCursor;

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
  // The face on the screen before the key that ends it.
  EXPECT_TRUE(fbrt::test::eventually([&] {
    return fbrt::test::drawn_on(fbrt::test::first_page(fb));
  })) << "the clock drew nothing";
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

}  // namespace
