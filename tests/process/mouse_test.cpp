// The mouse pointer in a whole process on the virtual framebuffer, following
// packets written into a FIFO that stands in for the mouse device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/eventually.h"
#include "support/pty.h"
#include "system/mouse_arrow.h"
#include "system/mouse_fifo.h"

namespace {

namespace fs = std::filesystem;
using fbrt::test::kArrow;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::uint8_t background(int x, int y) {
  return static_cast<std::uint8_t>((x * 7 + y * 13 + 1) & 0x7F);
}

// Page 0 as tapp_mouse draws it, with the pointer's hot spot at (x0, y0).
std::vector<std::uint8_t> screen_with_arrow(int x0, int y0) {
  std::vector<std::uint8_t> s(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) s[y * kWidth + x] = background(x, y);
  if (x0 < 0) return s;
  for (int r = 0; r < fbrt::test::kArrowRows; ++r)
    for (int c = 0; c < fbrt::test::kArrowColumns; ++c) {
      const int x = x0 + c, y = y0 + r;
      if (x >= kWidth || y >= kHeight || kArrow[r][c] == ' ') continue;
      s[y * kWidth + x] = kArrow[r][c] == '#' ? 0 : 31;
    }
  return s;
}

// Page 0 of the virtual framebuffer as another process sees it; after the
// program, whose shutdown put the start-up geometry back, its memory read as
// the program's own 640x480 page.
enum class Geometry { program, any };
std::vector<std::uint8_t> shown(const std::string& fb, Geometry g = Geometry::program) {
  std::vector<std::uint8_t> s(kWidth * kHeight);
  const int fd = open(fb.c_str(), O_RDONLY);
  if (fd < 0) return {};
  fbrt::fbdev::VirtualHeader h;
  if (pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) ||
      (g == Geometry::program &&
       (h.var.xres != kWidth || h.var.bits_per_pixel != 8 || h.var.yoffset != 0)))
    s.clear();
  const off_t line = g == Geometry::program ? static_cast<off_t>(h.line_length) : off_t{kWidth};
  for (int y = 0; y < kHeight && !s.empty(); ++y)
    if (pread(fd, &s[y * kWidth], kWidth, h.header_bytes + off_t{y} * line) != kWidth) s.clear();
  close(fd);
  return s;
}

// The pointer is drawn while the application runs: waits until the screen
// shows what is expected.
bool shows(const std::string& fb, const std::vector<std::uint8_t>& want) {
  return fbrt::test::eventually([&] { return shown(fb) == want; });
}

TEST(MouseProcess, PointerFollowsTheMouseAndShutdownHidesIt) {
  fbrt::test::MouseFifo fifo;
  const std::string fb = fs::path(fifo.path()).parent_path() / "fb";
  fbrt::test::PtyProcess p({fbrt::test::app("tapp_mouse")},
                           {"FBRT_MOUSE_DEVICE=" + fifo.path(), "FRAMEBUFFER=" + fb});
  ASSERT_TRUE(p.wait_for("R"));
  // Centred on the new screen by the mode switch.
  EXPECT_TRUE(shows(fb, screen_with_arrow(320, 240)));
  // Left 20 and up 30: the mouse's y counts upward.
  fifo.move(-20, 30);
  EXPECT_TRUE(shows(fb, screen_with_arrow(300, 210)));
  fifo.move(100, -40, 1);
  fifo.move(100, 0);
  EXPECT_TRUE(shows(fb, screen_with_arrow(500, 250)));
  // Beyond the right edge it stops at x 640, past the last column.
  fifo.move(255, 0);
  EXPECT_TRUE(shows(fb, screen_with_arrow(-1, 0)));
  fifo.move(-10, 0);
  EXPECT_TRUE(shows(fb, screen_with_arrow(630, 250)));
  p.type("q");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_EQ(shown(fb, Geometry::any), screen_with_arrow(-1, 0));
  EXPECT_EQ(p.errors(), "");
}

}  // namespace
