// How a program's end leaves the terminal and what it is told: the cursor
// back after a program that returns from a graphics mode, the commands that
// show the stand-in framebuffer, and one line for a program whose main is
// its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;

const std::string kShowCursor = "\x1b[?25h";
const std::string kHideCursor = "\x1b[?25l";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Ending, TheCursorIsShownAgainAfterAGraphicsModeLeftAsItWas) {
  fbrt::test::ScreenFiles screen("ending");
  // A mode set by number and one set by geometry; both programs return
  // without mode 3.
  for (const char* scenario : {"palette", "rgb32"}) {
    PtyProcess p({fbrt::test::app("tapp_fb"), scenario}, {screen.env()});
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << scenario << ": " << p.errors();
    const std::string& out = p.output();
    const std::size_t hidden = out.rfind(kHideCursor);
    ASSERT_NE(hidden, std::string::npos) << scenario;
    EXPECT_EQ(count(out.substr(hidden), kShowCursor), 1u) << scenario;
    EXPECT_EQ(p.errors().find("defines main"), std::string::npos) << p.errors();
    screen.reset();
  }
}

TEST(Ending, AProgramWithAMainOfItsOwnIsToldOnceWhatToDefine) {
  PtyProcess p({fbrt::test::app("tapp_own_main")});
  p.wait();
  EXPECT_EQ(count(p.errors(), "defines main"), 1u) << p.errors();
  EXPECT_NE(p.errors().find("std::int32_t progrm() instead of main"), std::string::npos)
      << p.errors();
}

TEST(Ending, TheStandInFramebufferNamesWhatShowsIt) {
  if (access("/dev/fb0", F_OK) == 0 || access("/dev/dri/card0", F_OK) == 0)
    GTEST_SKIP() << "this machine has a display device, which the program would draw on";
  fbrt::test::TempDir runtime_dir;
  const std::string fb = runtime_dir / "fbrt-fb0";
  PtyProcess p({fbrt::test::app("tapp_fb"), "palette"},
               {"FRAMEBUFFER=", "XDG_RUNTIME_DIR=" + runtime_dir.path()});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  const std::string told[] = {"drawn into the virtual framebuffer " + fb,
                              "its picture went with it", "run fbview " + fb + " on a desktop",
                              "fbshot " + fb + " OUT.png", "while the program runs"};
  for (const std::string& said : told)
    EXPECT_NE(p.errors().find(said), std::string::npos) << said << "\n" << p.errors();
}

}  // namespace
