// TigerVNC's viewer on a virtual X server, connected to fbvnc running the
// clock: the viewer's window, dumped with xwd, is fbshot's picture of the
// same screen pixel for pixel; keys typed into the window with xdotool
// choose the clock's size and end it, and the viewer sees the end.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/files.h"
#include "view/xserver.h"
#include "vnc/client.h"
#include "vnc/served.h"
#include "vnc/xwd.h"

namespace {

using fbrt::test::eventually;
using fbrt::test::Image;

TEST(Viewer, TigerVncShowsTheClockAsFbshotDoesAndTypesIntoIt) {
  if (!fbrt::test::XServer::installed())
    GTEST_SKIP() << "no Xvfb (Debian package xvfb; scripts/setup test)";
  const std::string viewer = fbrt::test::on_path("vncviewer");
  const std::string xdotool = fbrt::test::on_path("xdotool");
  const std::string xwd = fbrt::test::on_path("xwd");
  if (viewer.empty()) GTEST_SKIP() << "no vncviewer (Debian package tigervnc-viewer)";
  if (xdotool.empty()) GTEST_SKIP() << "no xdotool (Debian package xdotool)";
  if (xwd.empty()) GTEST_SKIP() << "no xwd (Debian package x11-apps)";
  fbrt::test::XServer x;
  ASSERT_TRUE(x.connected()) << "Xvfb did not start";
  const fbrt::test::TempDir home;
  const std::vector<std::string> env{"DISPLAY=" + x.name(), "HOME=" + home.path()};
  std::vector<std::string> args = fbrt::test::still_clock();
  if (args.empty()) GTEST_SKIP() << "no libfaketime (Debian package faketime; scripts/setup test)";
  args.insert(args.begin(), "--");
  fbrt::test::Served s(args);
  ASSERT_NE(s.port(), 0) << s.process().errors();
  // Lossless encodings, as the picture is compared.
  fbrt::test::PtyProcess shown(
      {viewer, "-SecurityTypes", "None", "-AutoSelect=0", "-PreferredEncoding=ZRLE", "-NoJPEG",
       "-FullColor", "127.0.0.1::" + std::to_string(s.port())},
      env);
  std::string window;
  ASSERT_TRUE(eventually([&] {
    window = fbrt::test::output_of({xdotool, "search", "--name", "^fbvnc: env"}, env);
    window = window.substr(0, window.find_first_of("\r\n"));
    return !window.empty();
  })) << shown.output();
  // The clock reads its menu's line: 1 and Enter choose 640x480.
  ASSERT_TRUE(eventually([&] { return fbrt::test::program_reading(s.process().pid()); }));
  fbrt::test::output_of({xdotool, "windowfocus", "--sync", window}, env);
  fbrt::test::output_of({xdotool, "key", "1", "Return"}, env);
  // The face stands still: the two pictures are taken until the viewer
  // shows it.
  const std::string dump = home / "window.xwd";
  Image face, window_picture;
  const ::testing::AssertionResult same = fbrt::test::shows_face(
      s.framebuffer(),
      [&] {
        Image dumped;
        fbrt::test::output_of({xwd, "-silent", "-id", window, "-out", dump}, env);
        fbrt::test::read_xwd(dump, dumped);
        return dumped;
      },
      face, window_picture);
  fbrt::test::keep_picture("viewer-window", window_picture);
  fbrt::test::keep_picture("viewer-fbshot", face);
  EXPECT_TRUE(same);
  fbrt::test::output_of({xdotool, "key", "q"}, env);
  EXPECT_EQ(s.end(), 104) << s.process().errors();
  // The connection closes, and the viewer ends with it.
  shown.wait();
  EXPECT_EQ(shown.exit_code(), 0) << shown.output();
}

}  // namespace
