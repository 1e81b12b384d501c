// The virtual framebuffer as a driver: what it accepts and refuses, and
// where it is found.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/framebuffer.h"
#include "platform/framebuffer_virtual.h"

namespace {

using namespace fbrt::fbdev;

// Sends requests to the virtual framebuffer through its table of operations and reads the state
// back with separate queries, so that a refused change can be seen to leave the old state. The
// fixture gives each test a new file, and the requests within a test build on each other through
// that one handle. Settings come from environment variables, which must be set before
// configure_virtual() or locate() runs. The tests without the fixture cover how a geometry text is
// parsed and which path is chosen.
class VirtualDevice : public testing::Test {
 protected:
  void SetUp() override {
    // Cleared before configure_virtual(), so that settings from the caller's environment do not
    // change the defaults expected below.
    unsetenv("FBRT_VIRTUAL_MODE");
    unsetenv("FBRT_VIRTUAL_REFUSE");
    configure_virtual();
    // The process id keeps test processes that run at once apart, and the unlink removes a file
    // left under the same name.
    std::snprintf(where_.path, sizeof where_.path, "%s/vdev-%d", testing::TempDir().c_str(), getpid());
    unlink(where_.path);
    fd_ = virtual_ops.open(where_);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    close(fd_);
    unlink(where_.path);
  }
  fb_var_screeninfo var() {
    fb_var_screeninfo v{};
    EXPECT_EQ(virtual_ops.get_var(fd_, v), 0);
    return v;
  }
  Location where_;
  int fd_ = -1;
};

TEST_F(VirtualDevice, StartsAt1280x720x16WithOnePage) {
  const fb_var_screeninfo v = var();
  EXPECT_EQ(v.xres, 1280u);
  EXPECT_EQ(v.yres, 720u);
  EXPECT_EQ(v.yres_virtual, 720u);
  EXPECT_EQ(v.bits_per_pixel, 16u);
  fb_fix_screeninfo f{};
  ASSERT_EQ(virtual_ops.get_fix(fd_, f), 0);
  // 1280 pixels of 2 bytes. One page needs only 2560 * 720 = 1843200 bytes of the 16 MiB, which
  // leaves room for larger geometries.
  EXPECT_EQ(f.line_length, 2560u);
  EXPECT_EQ(f.smem_len, 16u << 20);
}

// A line is the virtual width times the bytes per pixel, and all lines of the virtual height must
// fit in 16 MiB. At 2048 wide and 16 bits a line is 4096 bytes, so 4096 rows fill the memory
// exactly and 4097 are refused.
TEST_F(VirtualDevice, ChecksEachGeometryAgainstItsMemory) {
  struct Case {
    std::uint32_t xres, yres, xvirt, yvirt, bits;
    bool accepted;
    std::uint32_t line_length;
  };
  const Case cases[] = {
      {640, 480, 640, 960, 8, true, 640},
      {800, 600, 0, 0, 32, true, 3200},           // virtual size raised to the visible size
      {1024, 768, 2048, 1536, 16, true, 4096},
      {4096, 4096, 4096, 4096, 8, true, 4096},    // exactly the 16 MiB
      {4096, 4096, 4096, 4097, 8, false, 0},
      {1280, 1024, 1280, 2048, 32, true, 5120},   // 10 MiB
      {2048, 2048, 2048, 4096, 16, true, 4096},   // 16 MiB again
      {2048, 2048, 2048, 4097, 16, false, 0},
      {640, 480, 640, 960, 24, false, 0},
      {640, 480, 640, 960, 4, false, 0},
      {0, 480, 0, 960, 8, false, 0},
  };
  for (const Case& c : cases) {
    // Read anew for each case: an accepted geometry stays in force, and it is what a later refusal
    // must leave in place.
    const fb_var_screeninfo before = var();
    fb_var_screeninfo v = before;
    v.xres = c.xres;
    v.yres = c.yres;
    v.xres_virtual = c.xvirt;
    v.yres_virtual = c.yvirt;
    v.bits_per_pixel = c.bits;
    EXPECT_EQ(virtual_ops.put_var(fd_, v) == 0, c.accepted) << c.xres << "x" << c.yres << "x" << c.bits;
    const fb_var_screeninfo after = var();
    fb_fix_screeninfo f{};
    ASSERT_EQ(virtual_ops.get_fix(fd_, f), 0);
    if (c.accepted) {
      EXPECT_EQ(after.xres, c.xres);
      EXPECT_EQ(after.yres_virtual, std::max(c.yvirt, c.yres));
      EXPECT_EQ(f.line_length, c.line_length);
      EXPECT_EQ(f.visual, c.bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR);
    } else {
      EXPECT_EQ(errno, EINVAL);
      EXPECT_EQ(after.xres, before.xres);
      EXPECT_EQ(after.yres_virtual, before.yres_virtual);
    }
  }
}

TEST_F(VirtualDevice, PansOnlyInsideTheVirtualScreen) {
  fb_var_screeninfo v = var();
  v.yres_virtual = 1440;
  ASSERT_EQ(virtual_ops.put_var(fd_, v), 0);
  // With 720 of 1440 rows visible the last valid offset is 720, as 721 + 720 = 1441. The refusals
  // follow an offset of 0, which must stay. The list ends on 5 so that the shrink below has
  // something to move.
  const std::pair<std::uint32_t, bool> offsets[] = {{720, true}, {0, true}, {721, false}, {1440, false}, {5, true}};
  for (auto [y, ok] : offsets) {
    fb_var_screeninfo p = var();
    const std::uint32_t was = p.yoffset;
    p.yoffset = y;
    EXPECT_EQ(virtual_ops.pan(fd_, p) == 0, ok) << y;
    EXPECT_EQ(var().yoffset, ok ? y : was);
  }
  // Shrinking the virtual height moves the shown page back inside it.
  v = var();
  v.yres_virtual = v.yres;
  ASSERT_EQ(virtual_ops.put_var(fd_, v), 0);
  EXPECT_EQ(var().yoffset, 0u);
}

TEST_F(VirtualDevice, KeepsTheColourMapAndRefusesRegistersPast255) {
  std::uint16_t r[2] = {0x1100, 0x2200}, g[2] = {0x3300, 0x4400}, b[2] = {0x5500, 0x6600};
  fb_cmap cmap{254, 2, r, g, b, nullptr};
  EXPECT_EQ(virtual_ops.put_cmap(fd_, cmap), 0);
  // Two registers from 255 would reach 256. The request must fail as a whole: register 255 still
  // reads green 0x4400 below, where a partial write would have left 0x3300.
  cmap.start = 255;
  EXPECT_EQ(virtual_ops.put_cmap(fd_, cmap), -1);
  std::uint16_t rr[256], gg[256], bb[256];
  fb_cmap all{0, 256, rr, gg, bb, nullptr};
  ASSERT_EQ(virtual_ops.get_cmap(fd_, all), 0);
  EXPECT_EQ(rr[254], 0x1100);
  EXPECT_EQ(gg[255], 0x4400);
  EXPECT_EQ(bb[255], 0x6600);
}

TEST_F(VirtualDevice, RequestsOnOtherHandlesFail) {
  fb_var_screeninfo v{};
  EXPECT_EQ(virtual_ops.get_var(-1, v), -1);
  const std::string other = testing::TempDir() + "/not-a-framebuffer";
  std::ofstream(other) << "hello";
  const int fd = open(other.c_str(), O_RDWR);
  EXPECT_EQ(virtual_ops.get_var(fd, v), -1);
  EXPECT_EQ(virtual_ops.wait_vsync(fd), -1);
  close(fd);
  unlink(other.c_str());
}

TEST_F(VirtualDevice, TheRefuseSettingRefusesEveryGeometry) {
  setenv("FBRT_VIRTUAL_REFUSE", "1", 1);
  // The changed setting takes effect with this call, even for the handle already open. The
  // geometry sent is the current one, which is accepted again once the setting is gone.
  configure_virtual();
  fb_var_screeninfo v = var();
  EXPECT_EQ(virtual_ops.put_var(fd_, v), -1);
  unsetenv("FBRT_VIRTUAL_REFUSE");
  configure_virtual();
  EXPECT_EQ(virtual_ops.put_var(fd_, v), 0);
}

TEST(VirtualGeometry, Settings) {
  struct Case {
    const char* text;
    bool ok;
    Geometry g;
  };
  // The last text is well formed, but its geometry would need 256 MiB.
  const Case cases[] = {{"640x480x16", true, {640, 480, 16}}, {"320x200x8", true, {320, 200, 8}},
                        {"800x600x32", true, {800, 600, 32}}, {"640x480x24", false, {}},
                        {"640x480", false, {}},               {"0x480x8", false, {}},
                        {"640x480x8junk", false, {}},         {"8192x8192x32", false, {}}};
  for (const Case& c : cases) {
    Geometry g;
    EXPECT_EQ(parse_geometry(c.text, g), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::make_tuple(g.width, g.height, g.bits), std::make_tuple(c.g.width, c.g.height, c.g.bits));
    }
  }
}

TEST(Locate, TheSettingThenTheDeviceThenAPerUserFile) {
  const std::string dir = testing::TempDir();
  setenv("FRAMEBUFFER", "/dev/null", 1);
  EXPECT_EQ(locate().kind, Kind::linux_device);
  const std::string file = dir + "/located";
  setenv("FRAMEBUFFER", file.c_str(), 1);
  Location l = locate();
  EXPECT_EQ(l.kind, Kind::virtual_file);
  EXPECT_EQ(std::string(l.path), file);
  EXPECT_FALSE(l.owner_only);
  unsetenv("FRAMEBUFFER");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  l = default_virtual_location();
  EXPECT_EQ(std::string(l.path), dir + "/fbrt-fb0");
  EXPECT_TRUE(l.owner_only);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(std::string(default_virtual_location().path), "/tmp/fbrt-fb0-" + std::to_string(geteuid()));
  struct stat st {};
  // On a machine with a /dev/fb0, locate() may choose that, so the fallback is compared only
  // without one.
  if (stat("/dev/fb0", &st) != 0) {
    EXPECT_EQ(std::string(locate().path), default_virtual_location().path);
  }
}

TEST(Locate, TheDefaultFileIsNeverReachedThroughALink) {
  const std::string dir = testing::TempDir();
  const std::string victim = dir + "/victim", link = dir + "/fbrt-fb0";
  std::ofstream(victim) << "keep";
  unlink(link.c_str());
  // The link takes the name that default_virtual_location() builds from XDG_RUNTIME_DIR. The
  // target's size of 4 afterwards shows that the refused open neither emptied nor enlarged it.
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(virtual_ops.open(default_virtual_location()), -1);
  unsetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);
  unlink(link.c_str());
  unlink(victim.c_str());
}

}  // namespace
