// Start-up on a device of a depth between the classes: points at 9 to 15
// bits per pixel store two bytes, so the mapping and the drawable height
// must allow two bytes for every pixel of the screen.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/dseg.h"
#include "display/display.h"
#include "graphics/screen.h"
#include "graphics/setfbp.h"
#include "platform/framebuffer_virtual.h"
#include "support/runstate.h"
#include "support/virtualfb.h"

namespace {

using fbrt::dseg;

// Makes the virtual device report `bits` per pixel in two-byte pixels, as a
// driver of 12 or 15 bits does, and starts up on it again.
void restart_at(const fbrt::test::VirtualFb& fb, std::uint32_t bits) {
  fbrt::fbdev::VirtualHeader h = fb.header();
  h.var.bits_per_pixel = bits;
  h.line_length = h.var.xres * 2;
  const int fd = open(fb.path().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, &h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
  close(fd);
  fbrt::test::fresh_run_state();
  fbrt::setfbp();
}

TEST(StartupDepth, TwelveAndFifteenBitScreensAreDrawableToTheirLastRow) {
  for (const std::uint32_t bits : {12u, 15u}) {
    SCOPED_TRACE(bits);
    fbrt::test::VirtualFb fb({.mode = "640x480x16"});
    restart_at(fb, bits);
    ASSERT_EQ(dseg.scrdepth, bits);
    EXPECT_EQ(dseg.scrheight2, 480u);
    EXPECT_GE(fbrt::screen_bytes(), std::size_t{640} * 480 * 2);
    // The last pixel, and a line along the last row (undashed: below 16
    // bits the pattern is bits 8-15), reach the device.
    intr41(639, 479, 0x1234);
    intr43(0, 479);
    intr42(3, 479, 0x42);
    const std::size_t last_row = std::size_t{479} * 640 * 2;
    EXPECT_EQ(fb.memory(last_row + 639 * 2, 2), (std::vector<std::uint8_t>{0x34, 0x12}));
    EXPECT_EQ(fb.memory(last_row, 8),
              (std::vector<std::uint8_t>{0x42, 0, 0x42, 0, 0x42, 0, 0x42, 0}));
  }
}

}  // namespace
