// fbvnc with a client of libvncclient: the keys of the library's key table
// typed through VNC as device 1 reads them, the pointer as the library's
// mouse reads it, the terminal as the console shows it, the end of the
// program the end of fbvnc and of its connections, the rules of listening,
// and --watch, which serves a file that a program draws on elsewhere.
#include <gtest/gtest.h>
#include <rfb/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "graphics/fonts_data.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"
#include "vnc/client.h"
#include "vnc/served.h"

namespace {

using fbrt::test::eventually;
using fbrt::test::Served;
using fbrt::test::VncClient;

std::vector<std::string> lines_of(const std::string& path) {
  std::istringstream in(fbrt::test::contents(path));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The file's lines, once it has at least `count`.
std::vector<std::string> await_lines(const std::string& path, std::size_t count) {
  std::vector<std::string> lines;
  eventually([&] { return (lines = lines_of(path)).size() >= count; });
  return lines;
}

TEST(Fbvnc, KeysReachDeviceOneAsTheConsoleSendsThem) {
  const fbrt::test::TempDir dir;
  const std::string out = dir / "keys";
  Served s({"--", fbrt::test::app("tapp_vnc_input"), "keys", out});
  ASSERT_NE(s.port(), 0) << s.process().errors();
  VncClient c(s.port());
  ASSERT_TRUE(c.connected());
  ASSERT_EQ(await_lines(out, 1).size(), 1u);
  struct Case {
    std::initializer_list<std::uint32_t> keys;
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {{'a'}, {"97"}},
      {{XK_Shift_L, 'A'}, {"65"}},
      {{'5'}, {"53"}},
      {{XK_Return}, {"13"}},
      {{XK_BackSpace}, {"8"}},
      {{XK_Tab}, {"9"}},
      {{XK_Escape}, {"27"}},
      {{XK_Control_L, 'a'}, {"1"}},
      {{XK_Control_L, 'c'}, {"3"}},
      {{XK_Alt_L, 'q'}, {"0", "16"}},
      {{XK_Alt_L, 'p'}, {"0", "25"}},
      {{XK_Alt_L, 'a'}, {"0", "30"}},
      {{XK_Alt_L, 'l'}, {"0", "38"}},
      {{XK_Alt_L, 'z'}, {"0", "44"}},
      {{XK_Alt_L, 'm'}, {"0", "50"}},
      {{XK_F1}, {"0", "59"}},
      {{XK_F2}, {"0", "60"}},
      {{XK_F3}, {"0", "61"}},
      {{XK_F4}, {"0", "62"}},
      {{XK_F5}, {"0", "63"}},
      {{XK_F6}, {"0", "64"}},
      {{XK_F7}, {"0", "65"}},
      {{XK_F8}, {"0", "66"}},
      {{XK_F9}, {"0", "67"}},
      {{XK_F10}, {"0", "68"}},
      {{XK_Home}, {"0", "71"}},
      {{XK_Up}, {"0", "72"}},
      {{XK_Page_Up}, {"0", "73"}},
      {{XK_Left}, {"0", "75"}},
      {{XK_KP_Begin}, {"0", "76"}},
      {{XK_Right}, {"0", "77"}},
      {{XK_End}, {"0", "79"}},
      {{XK_Down}, {"0", "80"}},
      {{XK_Page_Down}, {"0", "81"}},
      {{XK_Insert}, {"0", "82"}},
      {{XK_Delete}, {"0", "83"}},
      {{XK_Shift_L, XK_F1}, {"0", "84"}},
      {{XK_Shift_L, XK_F2}, {"0", "85"}},
      {{XK_Shift_L, XK_F3}, {"0", "86"}},
      {{XK_Shift_L, XK_F4}, {"0", "87"}},
      {{XK_Shift_L, XK_F5}, {"0", "88"}},
      {{XK_Shift_L, XK_F6}, {"0", "89"}},
      {{XK_Shift_L, XK_F7}, {"0", "90"}},
      {{XK_Shift_L, XK_F8}, {"0", "91"}},
      // F11 and F12 have no code in the table: an unknown sequence reads 0.
      {{XK_F11}, {"0"}},
      {{XK_KP_7}, {"55"}},
  };
  std::size_t seen = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE("reads " + k.reads.back());
    // Each key once the one before is read: two sequences waiting together
    // are read as one.
    ASSERT_TRUE(eventually([&] { return fbrt::test::program_reading(s.process().pid()); }));
    c.press(k.keys);
    const std::vector<std::string> lines = await_lines(out, seen + k.reads.size());
    ASSERT_EQ(lines.size(), seen + k.reads.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(seen), lines.end()),
              k.reads);
    seen = lines.size();
  }
  c.press({'~'});
  EXPECT_EQ(s.end(), 0) << s.process().errors();
}

TEST(Fbvnc, ThePointerReachesTheProgramAsMousePackets) {
  const fbrt::test::TempDir dir;
  const std::string out = dir / "mouse";
  Served s({"--", fbrt::test::app("tapp_vnc_input"), "mouse", out});
  VncClient c(s.port());
  ASSERT_TRUE(c.connected());
  ASSERT_EQ(await_lines(out, 2).size(), 2u);  // "R", then the centre
  EXPECT_EQ(lines_of(out)[1], "320 240 0");
  c.pointer(600, 300, 0);
  c.pointer(620, 290, 0);
  EXPECT_TRUE(eventually([&] { return lines_of(out).back() == "340 230 0"; }))
      << lines_of(out).back();
  c.pointer(620, 290, 4);  // the right button
  EXPECT_TRUE(eventually([&] { return lines_of(out).back() == "340 230 2"; }))
      << lines_of(out).back();
  c.pointer(100, 700, 0);
  EXPECT_TRUE(eventually([&] { return lines_of(out).back() == "0 480 0"; }))
      << lines_of(out).back();
  c.press({'x'});
  EXPECT_EQ(s.end(), 104) << s.process().errors();
}

TEST(Fbvnc, TheTerminalIsShownAsTheConsoleShowsIt) {
  Served s({"--size", "640x480", "--", fbrt::test::built("app/clock/tubeclock")});
  VncClient c(s.port());
  ASSERT_TRUE(c.connected());
  EXPECT_EQ(c.name(), "fbvnc: tubeclock");
  // The menu's "Select display mode" line: its cells in the console's grey.
  std::string why;
  const auto menu_drawn = [&] {
    const fbrt::test::Image p = c.picture();
    if (p.width != 640 || p.height != 480) return why = "no picture", false;
    const std::string text = "Select display mode";
    for (std::uint32_t row = 0; row < 30; ++row)
      for (std::uint32_t col = 0; col + text.size() <= 80; ++col) {
        bool all = true;
        for (std::size_t i = 0; all && i < text.size(); ++i)
          for (std::uint32_t y = 0; all && y < 16; ++y)
            for (std::uint32_t x = 0; all && x < 8; ++x) {
              const std::uint8_t bits =
                  fbrt::font16_data[static_cast<unsigned char>(text[i]) * 16 + y];
              const std::uint8_t* px = &p.rgb[((row * 16 + y) * 640 + (col + i) * 8 + x) * 3];
              const std::uint8_t want = (bits & (0x80 >> x)) ? 0xAA : 0;
              all = px[0] == want && px[1] == want && px[2] == want;
            }
        if (all) return true;
      }
    return why = "the menu's line is not there", false;
  };
  EXPECT_TRUE(eventually(menu_drawn)) << why;
  fbrt::test::keep_picture("console-menu", c.picture());
  ASSERT_TRUE(eventually([&] { return fbrt::test::program_reading(s.process().pid()); }));
  c.press({'1'});
  c.press({XK_Return});
  // The face, then the end: a key ends the clock with 104.
  EXPECT_TRUE(eventually([&] {
    const fbrt::test::Image p = c.picture();
    return p.width == 640 && p.rgb[(240 * 640 + 320) * 3] != 0;
  }));
  c.press({'q'});
  EXPECT_EQ(s.end(), 104) << s.process().errors();
  EXPECT_TRUE(eventually([&] { return c.closed(); }));
}

TEST(Fbvnc, EndsWithTheProgramsStatus) {
  struct Case {
    std::vector<std::string> program;
    int status;
  };
  const Case cases[] = {
      {{fbrt::test::app("tapp_core"), "ret42"}, 42},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {{"no-such-program-here"}, 127},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.program[0]);
    std::vector<std::string> args{"--"};
    args.insert(args.end(), k.program.begin(), k.program.end());
    Served s(args);
    EXPECT_EQ(s.end(), k.status) << s.process().errors();
  }
}

TEST(Fbvnc, ASignalHangsTheProgramUpAndEndsWithIt) {
  Served s({"--", fbrt::test::built("app/clock/tubeclock")});
  VncClient c(s.port());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(eventually([&] { return fbrt::test::program_reading(s.process().pid()); }));
  s.process().signal(SIGTERM);
  // The clock ends as on a terminal that hangs up.
  EXPECT_EQ(s.end(), 128 + SIGHUP) << s.process().errors();
  EXPECT_TRUE(eventually([&] { return c.closed(); }));
}

TEST(Fbvnc, OnlyThisMachineMayConnectWithoutAPassword) {
  const fbrt::test::TempDir dir;
  const std::string secret = "pass-1234";
  const std::string file = dir / "password";
  fbrt::test::put(file, secret + "\n");
  const std::string clock = fbrt::test::built("app/clock/tubeclock");
  {
    Served s({"--listen", "0.0.0.0:0", "--", clock});
    EXPECT_EQ(s.end(), 1);
    EXPECT_NE(s.process().errors().find("--password-file"), std::string::npos);
    EXPECT_NE(s.process().errors().find("ssh -L 5900:localhost:5900"), std::string::npos);
  }
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  {
    Served s({"--listen", "0.0.0.0:0", "--password-file", file, "--", clock});
    EXPECT_EQ(s.end(), 1);
    EXPECT_NE(s.process().errors().find("others may read"), std::string::npos)
        << s.process().errors();
    EXPECT_EQ(s.process().errors().find(secret), std::string::npos);
  }
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  Served s({"--listen", "0.0.0.0:0", "--password-file", file, "--", clock});
  ASSERT_NE(s.port(), 0) << s.process().errors();
  {
    VncClient wrong(s.port(), "wrong");
    EXPECT_FALSE(wrong.connected());
  }
  VncClient right(s.port(), secret);
  EXPECT_TRUE(right.connected());
  EXPECT_EQ(s.process().errors().find(secret), std::string::npos);
  s.process().signal(SIGTERM);
  s.end();
}

TEST(Fbvnc, WatchServesAFileViewOnly) {
  const std::vector<std::string> still = fbrt::test::still_clock();
  if (still.empty()) GTEST_SKIP() << "no libfaketime (Debian package faketime; scripts/setup test)";
  fbrt::test::ScreenFiles screen("fbvnc-watch");
  fbrt::test::PtyProcess clock(
      still, {screen.env(), "FBRT_VIRTUAL_KMS=1", "FBRT_VIRTUAL_MODE=800x600x32"});
  ASSERT_TRUE(clock.wait_reading());
  Served s({"--watch", screen.fb()});
  VncClient c(s.port());
  ASSERT_TRUE(c.connected());
  // At 640x480 each pass stores every pixel of the face as it stands, so
  // the picture of a clock whose time stands still holds still. (At 320x200
  // a pass stores most pixels several times; a build slow enough, as under
  // a sanitizer, has the display catch those stores on every frame.)
  clock.type("1\r");
  ASSERT_TRUE(eventually([&] {
    fbrt::fbdev::VirtualHeader h;
    return screen.header(h) && c.picture().width == 800;
  }));
  // The client comes to show what the file shows, however slowly the
  // picture makes its way on a loaded machine.
  EXPECT_TRUE(eventually([&] { return fbrt::test::difference(screen.shot(), c.picture()).empty(); },
                         std::chrono::seconds(60)))
      << fbrt::test::difference(screen.shot(), c.picture());
  clock.type("q");
  clock.wait();
  EXPECT_EQ(clock.exit_code(), 104);
  s.process().signal(SIGTERM);
  EXPECT_EQ(s.end(), 0);
}

// A watched source in a folder that other users may write into: a link
// there, which another user may have put, is refused at once and never
// followed.
TEST(Fbvnc, WatchRefusesALinkInASharedFolder) {
  const fbrt::test::TempDir dir;
  const std::string shared = dir.path() + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = dir.path() + "/theirs";
  std::ofstream(target) << "a file the link points to";
  const std::string link = shared + "/fb0";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Served s({"--watch", link});
  EXPECT_EQ(s.end(), 1);
  EXPECT_NE(s.process().errors().find(link + " is a symbolic link"), std::string::npos)
      << s.process().errors();
}

}  // namespace
