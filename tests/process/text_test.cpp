// The graphics text device in a whole program on a virtual framebuffer: a
// page of every code in the three fonts that scrolls, as fbshot shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/golden.h"
#include "support/pty.h"

namespace {

TEST(TextProcess, APageOfEveryCodeInEachFontThatScrolls) {
  const fbrt::test::TempDir dir;
  const std::string fb = dir / "text.fb", png = dir / "text.png";
  fbrt::test::PtyProcess p({fbrt::test::app("tapp_text")}, {"FRAMEBUFFER=" + fb});
  ASSERT_TRUE(p.wait_for("R")) << p.errors();
  const std::string cmd = fbrt::test::built("tools/fbshot/fbshot") + " '" + fb + "' '" + png + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  p.type("q");
  p.wait();
  ASSERT_EQ(p.exit_code(), 0) << p.errors();
  fbrt::test::Image img;
  ASSERT_TRUE(fbrt::test::read_png(png, img));
  EXPECT_TRUE(fbrt::test::matches_golden("text-page", img));
}

}  // namespace
