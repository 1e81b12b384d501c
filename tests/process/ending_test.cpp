// How a program's end leaves the terminal, the display and the user: the
// cursor back after a program that returns from a graphics mode, the last
// picture of a virtual framebuffer kept beside it, and one line for a
// program whose main is its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "presenter_probe.h"
#include "support/golden.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::Image;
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

// fbshot --last of the file, decoded; an empty image when there is none,
// which fbshot must say.
Image last_shot(const fbrt::test::ScreenFiles& screen) {
  const std::string png = screen.beside("last.png");
  PtyProcess p({fbrt::test::built("tools/fbshot/fbshot"), "--last", screen.fb(), png});
  p.wait();
  Image img;
  if (p.exit_code() == 0) {
    fbrt::test::read_png(png, img);
  } else {
    EXPECT_NE(p.errors().find("no last picture is kept in " + screen.fb() + ".last"),
              std::string::npos)
        << p.errors();
  }
  return img;
}

bool same(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The picture shown before the display goes back to the console, with mode
// 3 and without, drawn into the file itself and emulated on a KMS-like one;
// and gone again once a program sets a graphics mode.
TEST(Ending, TheLastPictureIsKeptBesideTheVirtualFramebuffer) {
  for (const char* kms : {"0", "1"}) {
    SCOPED_TRACE(std::string("FBRT_VIRTUAL_KMS=") + kms);
    // An emulated screen is presented by a thread, which not every
    // emulator of the cross builds runs.
    if (kms[0] == '1' && !fbrt::test::presenter_runs()) continue;
    fbrt::test::ScreenFiles screen("kept");
    const std::vector<std::string> env = {screen.env(), std::string("FBRT_VIRTUAL_KMS=") + kms};
    EXPECT_EQ(last_shot(screen).width, 0u);
    for (const char* ending : {"return", "text", "return"}) {
      SCOPED_TRACE(ending);
      PtyProcess p({fbrt::test::app("tapp_kept"), ending}, env);
      ASSERT_TRUE(p.wait_for("R")) << p.errors();
      EXPECT_EQ(last_shot(screen).width, 0u) << "a graphics mode left the old picture";
      const Image shown = screen.shot();
      ASSERT_GT(shown.width, 0u);
      p.type("q");
      p.wait();
      EXPECT_TRUE(same(last_shot(screen), shown));
      // The file's own memory is what the console got back; the emulation
      // leaves the monitor's picture in its buffer.
      if (kms[0] == '0') {
        EXPECT_FALSE(same(screen.shot(), shown)) << "the picture was not cleared";
      }
    }
  }
}

}  // namespace
