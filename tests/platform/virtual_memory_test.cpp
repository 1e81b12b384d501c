// The virtual framebuffer's memory: sized from what is asked (two pages of
// the start-up geometry, grown for a larger mode as far as the limit),
// reserved on its filesystem, taken from the header by everything that reads
// the file, and never written over the live fields of the header page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/window.h"
#include "platform/framebuffer.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"
#include "support/children.h"
#include "support/files.h"
#include "support/virtualfb.h"

namespace {

using fbrt::test::configure_virtual_with;
using fbrt::test::size_of;
using namespace fbrt::fbdev;
using fbrt::test::in_child;

// A new device in a folder of the test's own, at the start-up geometry
// `mode` (FBRT_VIRTUAL_MODE).
class VirtualMemory : public testing::Test {
 protected:
  void open_new(const char* mode) {
    configure_virtual_with("FBRT_VIRTUAL_MODE", mode);
    std::snprintf(where_.path, sizeof where_.path, "%s", path().c_str());
    fd_ = virtual_ops.open(where_);
    ASSERT_GE(fd_, 0) << std::strerror(errno);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    configure_virtual();
  }
  std::string path() const { return dir_ / "fb"; }
  VirtualHeader header() const {
    VirtualHeader h;
    EXPECT_TRUE(read_header(fd_, h));
    return h;
  }
  // Asks for width x height x bits with two pages; the result of the request.
  int ask(std::uint32_t width, std::uint32_t height, std::uint32_t bits, bool test_only = false) {
    fb_var_screeninfo v{};
    EXPECT_EQ(virtual_ops.get_var(fd_, v), 0);
    v.xres = v.xres_virtual = width;
    v.yres = height;
    v.yres_virtual = 2 * height;
    v.bits_per_pixel = bits;
    v.activate = test_only ? FB_ACTIVATE_TEST : FB_ACTIVATE_NOW;
    return virtual_ops.put_var(fd_, v);
  }

  fbrt::test::TempDir dir_;
  Location where_;
  int fd_ = -1;
};

TEST_F(VirtualMemory, ANewFileHoldsTwoPagesOfItsStartUpGeometry) {
  struct Case {
    const char* mode;
    std::uint32_t memory;
  };
  const Case cases[] = {
      {"320x200x8", 320 * 200 * 2},
      {"1280x720x16", 1280 * 720 * 2 * 2},
      {"3840x2160x32", 3840u * 2160 * 4 * 2},  // a 4K monitor on a Raspberry Pi 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    unlink(path().c_str());
    open_new(c.mode);
    EXPECT_EQ(header().memory_bytes, c.memory);
    fb_fix_screeninfo f{};
    ASSERT_EQ(virtual_ops.get_fix(fd_, f), 0);
    EXPECT_EQ(f.smem_len, c.memory);
    struct stat st {};
    ASSERT_EQ(fstat(fd_, &st), 0);
    EXPECT_EQ(st.st_size, off_t{kVirtualHeaderBytes} + c.memory);
    EXPECT_GE(st.st_blocks * 512, st.st_size);
    // A mode switch at the start-up geometry fits without growing.
    fb_var_screeninfo v{};
    ASSERT_EQ(virtual_ops.get_var(fd_, v), 0);
    EXPECT_EQ(ask(v.xres, v.yres, v.bits_per_pixel), 0);
    EXPECT_EQ(size_of(path()), st.st_size);
    close(fd_);
    fd_ = -1;
  }
}

TEST_F(VirtualMemory, OnlyASetModeGrowsItAndEveryReaderTakesTheNewSize) {
  open_new("640x480x8");
  const off_t small = size_of(path());
  // A test of the mode changes nothing, as a driver's check_var does not.
  EXPECT_EQ(ask(3840, 2160, 32, true), 0);
  EXPECT_EQ(size_of(path()), small);
  EXPECT_EQ(header().memory_bytes, 640u * 480 * 2);
  ASSERT_EQ(ask(3840, 2160, 32), 0);
  const std::uint32_t big = 3840u * 2160 * 4 * 2;
  EXPECT_EQ(header().memory_bytes, big);
  EXPECT_EQ(size_of(path()), off_t{kVirtualHeaderBytes} + big);
  // The grown memory is there to map and to read.
  const fbrt::Addr a = virtual_ops.map(fd_, big, fbrt::window::map_shared);
  ASSERT_NE(a, 0u);
  fbrt::poke8(a + big - 1, 0x7E);
  fbrt::window::unmap_shared();
  std::uint8_t last = 0;
  ASSERT_EQ(pread(fd_, &last, 1, kVirtualHeaderBytes + big - 1), 1);
  EXPECT_EQ(last, 0x7E);
  Snapshot shot;
  std::string error;
  EXPECT_TRUE(take_snapshot(where_, shot, error)) << error;
  EXPECT_EQ(shot.pixels.size(), std::size_t{3840} * 2160 * 4);
  // A smaller mode afterwards keeps the memory.
  ASSERT_EQ(ask(640, 480, 8), 0);
  EXPECT_EQ(header().memory_bytes, big);
  // Start-up on the grown file takes it as it is.
  configure_virtual();
  const int again = virtual_ops.open(where_);
  EXPECT_GE(again, 0);
  if (again >= 0) close(again);
  EXPECT_EQ(size_of(path()), off_t{kVirtualHeaderBytes} + big);
}

// The files of 16 MiB that the library made before it sized them.
TEST_F(VirtualMemory, AnOldFileOfSixteenMiBKeepsWorking) {
  open_new("640x480x16");
  VirtualHeader h = header();
  h.memory_bytes = 16u << 20;
  h.refresh_hz = 0;
  ASSERT_EQ(pwrite(fd_, &h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
  ASSERT_EQ(ftruncate(fd_, off_t{kVirtualHeaderBytes} + (16 << 20)), 0);
  configure_virtual();
  const int fd = virtual_ops.open(where_);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  close(fd);
  ASSERT_EQ(ask(1280, 1024, 32), 0);  // 10 MiB: inside it
  EXPECT_EQ(size_of(path()), off_t{kVirtualHeaderBytes} + (16 << 20));
  EXPECT_EQ(header().memory_bytes, 16u << 20);
  ASSERT_EQ(ask(2048, 2048, 32), 0);  // 32 MiB: grown
  EXPECT_EQ(header().memory_bytes, 32u << 20);
}

TEST_F(VirtualMemory, AHeaderThatGivesMoreThanTheLimitOrItsFileIsRefused) {
  open_new("640x480x8");
  const VirtualHeader made = header();
  struct Case {
    const char* what;
    std::uint32_t memory;
    off_t file;
    int err;
  };
  const Case cases[] = {
      {"past the limit", kVirtualMemoryLimit + 1,
       off_t{kVirtualHeaderBytes} + kVirtualMemoryLimit + 1, kNoDevice},
      {"more than the file", 640 * 480 * 4, off_t{kVirtualHeaderBytes} + 640 * 480 * 2, kCutShort},
      {"the limit itself", kVirtualMemoryLimit, off_t{kVirtualHeaderBytes} + kVirtualMemoryLimit,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualHeader h = made;
    h.memory_bytes = c.memory;
    ASSERT_EQ(pwrite(fd_, &h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
    // Sparse: nothing of it is written.
    ASSERT_EQ(ftruncate(fd_, c.file), 0);
    configure_virtual();
    errno = 0;
    const int fd = virtual_ops.open(where_);
    EXPECT_EQ(fd >= 0, c.err == 0);
    if (fd >= 0) close(fd);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
    }
    EXPECT_EQ(size_of(path()), c.file);
  }
}

TEST_F(VirtualMemory, TheRequestsNeverWriteTheLiveFieldsOfTheHeaderPage) {
  open_new("640x480x16");
  void* page = mmap(nullptr, kVirtualHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  ASSERT_NE(page, MAP_FAILED);
  VirtualLive& live = live_of(page);
  live.frames = 0x11111111;
  live.shown = 0x22222222;
  live.top = 0x33333333;
  live.bottom = 0x44444444;
  ASSERT_EQ(ask(640, 480, 8), 0);
  ASSERT_EQ(ask(1920, 1080, 32), 0);  // grows the file
  fb_var_screeninfo v{};
  ASSERT_EQ(virtual_ops.get_var(fd_, v), 0);
  v.yoffset = v.yres;
  EXPECT_EQ(virtual_ops.pan(fd_, v), 0);
  std::uint16_t r[256] = {}, g[256] = {}, b[256] = {};
  const fb_cmap all{0, 256, r, g, b, nullptr};
  EXPECT_EQ(virtual_ops.put_cmap(fd_, all), 0);
  EXPECT_EQ(virtual_ops.blank(fd_, FB_BLANK_NORMAL), 0);
  EXPECT_EQ(virtual_ops.wait_vsync(fd_), 0);
  EXPECT_EQ(live.frames.load(), 0x11111111u);
  EXPECT_EQ(live.shown.load(), 0x22222222u);
  EXPECT_EQ(live.top.load(), 0x33333333u);
  EXPECT_EQ(live.bottom.load(), 0x44444444u);
  munmap(page, kVirtualHeaderBytes);
}

// A filesystem too small for the larger mode: a tmpfs of 1 MiB mounted in a
// mount namespace of a child, where the test may mount one.
TEST(VirtualGrowth, OnAFullFilesystemALargerModeIsRefusedAndTheFileKept) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const fbrt::test::TempDir dir;
  constexpr int kCannotMount = 77;
  const int status = in_child([&] {
    if (!fbrt::test::mount_small_filesystem(dir.path(), "1m")) return kCannotMount;
    Location where;
    std::snprintf(where.path, sizeof where.path, "%s/fb", dir.path().c_str());
    configure_virtual_with("FBRT_VIRTUAL_MODE", "640x480x8");
    const int fd = virtual_ops.open(where);
    if (fd < 0) return 1;
    struct stat before {};
    fstat(fd, &before);
    fb_var_screeninfo v{};
    virtual_ops.get_var(fd, v);
    v.xres = v.xres_virtual = 1024;
    v.yres = 768;
    v.yres_virtual = 1536;
    v.bits_per_pixel = 32;
    if (virtual_ops.put_var(fd, v) == 0) return 2;
    if (errno != ENOSPC) return 3;
    struct stat after {};
    fstat(fd, &after);
    fb_var_screeninfo now{};
    virtual_ops.get_var(fd, now);
    if (after.st_size != before.st_size || now.xres != 640) return 4;
    return 0;
  });
  if (status == kCannotMount) GTEST_SKIP() << "no mount namespace for a small filesystem here";
  EXPECT_EQ(status, 0) << "1: no device, 2: granted, 3: another error, 4: the file changed";
}

}  // namespace
