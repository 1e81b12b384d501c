// fbview on a virtual X server: the window's pixels, read back from the
// server, are fbshot's picture of the same file at the window's scale, for
// a palette mode, a 16-bit and a 32-bit mode, through page flips, a palette
// change and a file that comes late and goes early; and the window's size
// on a desktop no larger than the clock's largest mode, for pictures that
// fit it several times over and for pictures larger than any window. Every
// wait is for a picture or a title, with a bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"
#include "platform/pixel_format.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/pty.h"
#include "view/xserver.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::difference;
using fbrt::test::Image;
using fbrt::test::PtyProcess;
using fbrt::test::Shown;
using fbrt::test::XServer;

constexpr auto kBound = 20s;

Image scaled(const Image& in, std::uint32_t factor) {
  Image out{in.width * factor, in.height * factor, {}};
  out.rgb.resize(std::size_t{out.width} * out.height * 3);
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (std::uint32_t x = 0; x < out.width; ++x)
      std::memcpy(&out.rgb[(std::size_t{y} * out.width + x) * 3],
                  &in.rgb[(std::size_t{y / factor} * in.width + x / factor) * 3], 3);
  return out;
}

// A picture scaled down to width x height as the presenter's converter
// does it: each window pixel shows the source pixel its place falls on.
Image sampled(const Image& in, std::uint32_t width, std::uint32_t height) {
  Image out{width, height, {}};
  out.rgb.resize(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      std::memcpy(&out.rgb[(std::size_t{y} * width + x) * 3],
                  &in.rgb[(std::uint64_t{y} * in.height / height * in.width +
                           std::uint64_t{x} * in.width / width) *
                          3],
                  3);
  return out;
}

// A virtual framebuffer file as the library lays it out, written directly:
// two pages of the geometry (or one, as a kept last picture has, or where
// two would pass the memory a file may hold), the page shown at `yoffset`,
// and memory of just those pages.
struct Picture {
  std::uint32_t width, height, bits;
  std::uint32_t yoffset = 0;
  std::uint32_t palette_seed = 0;
  std::uint32_t pages = 2;
  // The pixels of every page, bits / 8 bytes each.
  std::vector<std::uint8_t> pixels;
};

Picture patterned(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t seed,
                  std::uint32_t pages = 2) {
  Picture p{width, height, bits, 0, 0, pages, {}};
  p.pixels.resize(std::size_t{width} * height * pages * (bits / 8));
  // Every bit of every component sees both values: a hash of the place.
  std::uint32_t h = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    h = h * 1664525u + 1013904223u;
    p.pixels[i] = static_cast<std::uint8_t>(h >> 24);
  }
  return p;
}

void write_file(const std::string& path, const Picture& p) {
  fbrt::fbdev::VirtualHeader h;
  std::memcpy(h.magic, fbrt::fbdev::kVirtualMagic, sizeof h.magic);
  h.var.xres = h.var.xres_virtual = p.width;
  h.var.yres = p.height;
  h.var.yres_virtual = p.pages * p.height;
  h.var.yoffset = p.yoffset;
  fbrt::set_format(h.var, fbrt::drawn_format(p.bits));
  h.line_length = p.width * (p.bits / 8);
  // Levels as intr90 stores them (the level in the high byte) and as a
  // driver may (both bytes).
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t k = i + p.palette_seed;
    h.red[i] = static_cast<std::uint16_t>((k * 37 & 255) << 8);
    h.green[i] = static_cast<std::uint16_t>((255 - (k * 11 & 255)) * 257);
    h.blue[i] = static_cast<std::uint16_t>((k * 101 & 255) * 257);
  }
  // Made beside it and renamed into place, so fbview never reads half a
  // file; it would show the whole one a frame later all the same.
  const std::string part = path + ".part";
  h.memory_bytes = static_cast<std::uint32_t>(p.pixels.size());
  std::vector<char> file(fbrt::fbdev::kVirtualHeaderBytes + p.pixels.size());
  std::memcpy(file.data(), &h, sizeof h);
  std::memcpy(file.data() + fbrt::fbdev::kVirtualHeaderBytes, p.pixels.data(), p.pixels.size());
  fbrt::test::put(part, std::string(file.begin(), file.end()));
  ASSERT_EQ(rename(part.c_str(), path.c_str()), 0);
}

class Fbview : public testing::Test {
 protected:
  explicit Fbview(const std::string& screen = "1600x1200x24") : x_(screen) {}

  void SetUp() override {
#ifndef FBRT_HAVE_FBVIEW
    GTEST_SKIP() << "fbview was not built: SDL2 is missing (scripts/setup view)";
#endif
    if (!XServer::installed()) GTEST_SKIP() << "no Xvfb (Debian package xvfb; scripts/setup test)";
    ASSERT_TRUE(x_.connected()) << "Xvfb did not start";
    ASSERT_TRUE(temp_.ok());
  }

  PtyProcess fbview(std::vector<std::string> args) {
    args.insert(args.begin(), fbrt::test::built("tools/fbview/fbview"));
    return PtyProcess(args, {"DISPLAY=" + x_.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
  }

  // fbshot's picture of the file, as the window shows it at `factor`.
  Image fbshot(const std::string& source, std::uint32_t factor) {
    const std::string png = temp_ / "shot.png";
    PtyProcess p({fbrt::test::built("tools/fbshot/fbshot"), source, png});
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << p.errors();
    Image image;
    EXPECT_TRUE(fbrt::test::read_png(png, image));
    return scaled(image, factor);
  }

  // The picture the file shows, read as fbshot reads it, for pictures wider
  // or taller than a PNG file may be.
  static Image rendered(const std::string& source) {
    fbrt::fbdev::Location where{};
    std::snprintf(where.path, sizeof where.path, "%s", source.c_str());
    fbrt::fbdev::Snapshot shot;
    std::string error;
    Image image;
    EXPECT_TRUE(fbrt::fbdev::take_snapshot(where, shot, error)) << error;
    image.width = shot.var.xres;
    image.height = shot.var.yres;
    fbrt::fbdev::to_rgb(shot, image.rgb);
    return image;
  }

  // Waits until the window shows `want` (and has `title_part` in its
  // title), or the bound is reached.
  testing::AssertionResult shows(const Image& want, const char* title_part = "") {
    Shown shown;
    std::string why = "no fbview window";
    const bool matches = fbrt::test::eventually(
        [&] {
          if (!x_.look(shown)) return false;
          why = difference(want, shown.image);
          if (why.empty() && shown.title.find(title_part) == std::string::npos)
            why = "the title is \"" + shown.title + "\"";
          return why.empty();
        },
        kBound);
    if (matches) return testing::AssertionSuccess();
    if (!shown.image.rgb.empty()) fbrt::test::write_png(temp_ / "window.png", shown.image);
    return testing::AssertionFailure() << why;
  }

  // Waits until the window's title has `part` in it.
  bool titled(const char* part) {
    Shown shown;
    return fbrt::test::eventually(
        [&] { return x_.look(shown) && shown.title.find(part) != std::string::npos; }, kBound);
  }

  XServer x_;
  fbrt::test::TempDir temp_;
};

TEST_F(Fbview, ShowsEveryDepthAsFbshotDoesAndFollowsModeSwitches) {
  const std::string fb = temp_ / "fb";
  struct Case {
    Picture picture;
    std::uint32_t scale;
  };
  const Case cases[] = {
      {patterned(160, 100, 8, 1), 3},
      {patterned(200, 150, 16, 2), 2},
      {patterned(320, 200, 32, 3), 1},
  };
  write_file(fb, cases[0].picture);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.bits) + " bits");
    write_file(fb, c.picture);
    auto view = fbview({"--scale", std::to_string(c.scale), fb});
    EXPECT_TRUE(shows(fbshot(fb, c.scale))) << view.errors();
  }
  // One viewer through the switches from one depth to another.
  auto view = fbview({"--scale", "2", fb});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.bits) + " bits, one viewer");
    write_file(fb, c.picture);
    EXPECT_TRUE(shows(fbshot(fb, 2))) << view.errors();
  }
}

TEST_F(Fbview, WaitsForTheFileFollowsPagesAndPaletteAndKeepsTheLastPicture) {
  const std::string fb = temp_ / "later";
  auto view = fbview({"--scale", "2", fb});
  ASSERT_TRUE(titled("(waiting)"));
  Picture p = patterned(128, 96, 8, 4);
  write_file(fb, p);
  const Image page0 = fbshot(fb, 2);
  EXPECT_TRUE(shows(page0));
  p.yoffset = p.height;
  write_file(fb, p);
  const Image page1 = fbshot(fb, 2);
  ASSERT_FALSE(difference(page0, page1).empty());
  EXPECT_TRUE(shows(page1));
  p.palette_seed = 77;
  write_file(fb, p);
  const Image recoloured = fbshot(fb, 2);
  EXPECT_TRUE(shows(recoloured));
  // A last picture kept beside the file stands for it until it goes.
  const std::string last = fb + ".last";
  write_file(last, patterned(100, 60, 16, 5, 1));
  EXPECT_TRUE(shows(fbshot(last, 2), "(ended: its last picture)"));
  ASSERT_EQ(unlink(last.c_str()), 0);
  EXPECT_TRUE(shows(recoloured));
  ASSERT_EQ(unlink(fb.c_str()), 0);
  EXPECT_TRUE(shows(recoloured, "(gone: the last picture)"));
}

// A link or another user's file in a folder that other users may write
// into (the other user is uid 65534, which the test, as root, gives them)
// is refused at once, not shown nor waited for.
TEST_F(Fbview, RefusesALinkOrAnotherUsersFileInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string dir = temp_ / "shared";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string theirs = temp_ / "theirs";
  write_file(theirs, patterned(64, 48, 16, 7));
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  const std::string link = dir + "/link", planted = dir + "/planted";
  ASSERT_EQ(symlink(theirs.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  write_file(planted, patterned(64, 48, 16, 8));
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  const std::pair<std::string, std::string> cases[] = {
      {link, "is a symbolic link in a folder that other users may write into"},
      {planted, "belongs to user 65534, not to this user, in a folder"},
  };
  for (const auto& [source, said] : cases) {
    auto view = fbview({"--scale", "2", source});
    view.wait(kBound);
    EXPECT_EQ(view.exit_code(), 1) << source << ": " << view.errors();
    EXPECT_NE(view.errors().find("fbview: " + source + ": " + said), std::string::npos)
        << view.errors();
  }
}

TEST_F(Fbview, ShowsAPictureInLessAddressSpaceThanTheLibraryReserves) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "the emulator needs the address space";
  const std::string fb = temp_ / "fb";
  write_file(fb, patterned(64, 48, 16, 6));
  // Far less than the 8 GiB window the library reserves at start-up.
  PtyProcess view({"/bin/sh", "-c",
                   "ulimit -v 1000000 && exec " + fbrt::test::built("tools/fbview/fbview") +
                       " --scale 2 '" + fb + "'"},
                  {"DISPLAY=" + x_.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
  EXPECT_TRUE(shows(fbshot(fb, 2))) << view.errors();
}

// A desktop of the size of the clock's largest mode, without a window
// manager: all of it is room for the window.
class FbviewOnSmallerDesktop : public Fbview {
 protected:
  FbviewOnSmallerDesktop() : Fbview("1280x1024x24") {}
};

TEST_F(FbviewOnSmallerDesktop, OpensAtTheLargestScaleThatFitsTheDesktop) {
  struct Case {
    Picture picture;
    std::uint32_t scale;
  };
  const Case cases[] = {
      {patterned(640, 480, 8, 7), 2},     // 1280x960
      {patterned(320, 200, 8, 8), 4},     // 1280x800
      {patterned(1280, 1024, 16, 9), 1},  // the whole desktop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height));
    const std::string fb = temp_ / "fb";
    write_file(fb, c.picture);
    auto view = fbview({fb});
    EXPECT_TRUE(shows(fbshot(fb, c.scale))) << view.errors();
  }
}

// Pictures that fill the 16 MiB of a virtual framebuffer in one row or one
// column: a window that wide or tall is more than X can draw, so the picture
// is scaled down to the desktop, also when a scale was asked for.
TEST_F(FbviewOnSmallerDesktop, ScalesDownAPictureTooLargeForAnyWindow) {
  struct Case {
    Picture picture;
    std::vector<std::string> options;
    std::uint32_t width, height;  // the window
    const char* said;             // on standard error
  };
  const Case cases[] = {
      {patterned(4194304, 1, 32, 10, 1), {}, 1280, 1, ""},
      {patterned(1, 16777216, 8, 11, 1), {}, 1, 1024, ""},
      {patterned(4194304, 1, 32, 12, 1),
       {"--scale", "1"},
       1280,
       1,
       "larger than a window can be (32767 pixels a side); it is shown scaled down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height));
    const std::string fb = temp_ / "fb";
    write_file(fb, c.picture);
    std::vector<std::string> args = c.options;
    args.push_back(fb);
    auto view = fbview(args);
    const Image picture = rendered(fb);
    const Image want = c.width % picture.width == 0 && c.height % picture.height == 0
                           ? scaled(picture, c.width / picture.width)
                           : sampled(picture, c.width, c.height);
    EXPECT_TRUE(shows(want)) << view.errors();
    // What it says comes before the window takes its size.
    view.drain(10ms);
    EXPECT_TRUE(view.running()) << view.errors();
    if (*c.said)
      EXPECT_NE(view.errors().find(c.said), std::string::npos) << view.errors();
    else
      EXPECT_EQ(view.errors().find("larger than a window"), std::string::npos) << view.errors();
  }
}

// What a user meets without a desktop or with wrong words; none of it opens
// a window or reads a framebuffer.
TEST(FbviewCommand, OptionsAndNoDisplay) {
#ifndef FBRT_HAVE_FBVIEW
  GTEST_SKIP() << "fbview was not built: SDL2 is missing (scripts/setup view)";
#endif
  fbrt::test::TempDir temp;
  const std::string usage = "usage: fbview [--scale N] [SOURCE]";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, std::string("fbview (fbrt) ") + FBRT_VERSION, ""},
      {{"--scale", "0", "fb"}, 2, "", "--scale takes a whole number from 1 to 16\n" + usage},
      {{"--scale=2x", "fb"}, 2, "", "--scale takes a whole number"},
      {{"--scale"}, 2, "", "--scale takes a whole number"},
      {{"-x"}, 2, "", "unknown option -x\n" + usage},
      {{"a", "b"}, 2, "", "one SOURCE at most"},
      {{temp / "fb"}, 1, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), fbrt::test::built("tools/fbview/fbview"));
    PtyProcess p(args, {"DISPLAY=", "WAYLAND_DISPLAY="});
    p.wait();
    EXPECT_EQ(p.exit_code(), c.status) << c.args[0];
    EXPECT_NE(p.output().find(c.out), std::string::npos) << c.args[0] << ": " << p.output();
    EXPECT_NE(p.errors().find(c.err), std::string::npos) << c.args[0] << ": " << p.errors();
  }
  // No file was waited for, made or written.
  EXPECT_NE(access((temp / "fb").c_str(), F_OK), 0);
}

}  // namespace
