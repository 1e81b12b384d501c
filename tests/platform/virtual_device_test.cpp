// The virtual framebuffer as a driver: what it accepts and refuses, and
// where it is found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "core/window.h"
#include "platform/framebuffer.h"
#include "platform/framebuffer_virtual.h"
#include "support/children.h"
#include "support/files.h"
#include "support/virtualfb.h"

namespace {

using fbrt::test::configure_virtual_with;
using fbrt::test::in_child;
using fbrt::test::size_of;

using namespace fbrt::fbdev;

// A new file holds two pages of its start-up geometry, 1280x720x16.
constexpr std::uint32_t kMemoryBytes = 1280 * 720 * 2 * 2;
// The header comes first and the pixels follow it, so the file's size is the header plus 1280 *
// 720 * 2 bytes * 2 pages = 3686400 bytes of memory.
constexpr off_t kFileBytes = off_t{kVirtualHeaderBytes} + kMemoryBytes;

// A read lock on the header, as any process reading the file may hold; held
// by this process, it conflicts with the locks a child takes.
bool lock_header_for_reading(int fd) {
  // The braces zero l_start, so the range runs from the first byte of the file. F_SETLK does not
  // wait: a conflicting lock makes this return false. The descriptor must be open for reading, and
  // the lock goes as soon as this process closes any descriptor of the file.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = kVirtualHeaderBytes;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

// Gives each test a freshly made device on a file of its own, open as fd_. Tests may cut, lock or
// grow the file freely, since nothing of it outlives TearDown.
class VirtualDevice : public testing::Test {
 protected:
  void SetUp() override {
    // Configuring has to come before the open: only the first open after it may make a device,
    // later ones take just what is there.
    configure_virtual_with();
    // The process id keeps test processes running side by side apart. The unlink below removes a
    // file left under a reused id, which would otherwise be opened with its old geometry.
    std::snprintf(where_.path, sizeof where_.path, "%s/vdev-%d", testing::TempDir().c_str(),
                  getpid());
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
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller gets whatever v holds.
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
  EXPECT_EQ(f.line_length, 2560u);
  // The memory is twice what the screen shows: 2560 * 720 = 1843200 bytes for the one page,
  // 3686400 reserved. A second page can thus be asked for without the file growing.
  EXPECT_EQ(f.smem_len, kMemoryBytes);
}

TEST_F(VirtualDevice, ChecksEachGeometryAgainstItsMemory) {
  struct Case {
    std::uint32_t xres, yres, xvirt, yvirt, bits;
    bool accepted;
    std::uint32_t line_length;
  };
  // The memory grows for each larger geometry, up to the limit, and never
  // shrinks.
  const Case cases[] = {
      {640, 480, 640, 960, 8, true, 640},
      {800, 600, 0, 0, 32, true, 3200},  // virtual size raised to the visible size
      {1024, 768, 2048, 1536, 16, true, 4096},
      {1280, 1024, 1280, 2048, 32, true, 5120},   // 10 MiB
      {3840, 2160, 3840, 4320, 32, true, 15360},  // both pages of a 4K monitor
      {4096, 4096, 4096, 8192, 32, true, 16384},  // exactly the 128 MiB
      {4096, 4096, 4096, 8193, 32, false, 0},
      {8192, 8192, 8192, 8192, 16, true, 16384},  // 128 MiB again
      {8192, 8192, 8192, 8193, 16, false, 0},
      {640, 480, 640, 960, 24, false, 0},
      {640, 480, 640, 960, 4, false, 0},
      {0, 480, 0, 960, 8, false, 0},
  };
  // The largest size accepted so far, carried from row to row because the rows share one device.
  // The first two need 640 * 960 = 614400 and 3200 * 600 = 1920000 bytes, so it stays at 3686400;
  // the third needs 4096 * 1536 = 6291456 and raises it.
  std::uint64_t most = kMemoryBytes;
  for (const Case& c : cases) {
    const fb_var_screeninfo before = var();
    // Starting from the current state leaves the fields a row does not name, offsets among them,
    // as the device last reported them.
    fb_var_screeninfo v = before;
    v.xres = c.xres;
    v.yres = c.yres;
    v.xres_virtual = c.xvirt;
    v.yres_virtual = c.yvirt;
    v.bits_per_pixel = c.bits;
    EXPECT_EQ(virtual_ops.put_var(fd_, v) == 0, c.accepted)
        << c.xres << "x" << c.yres << "x" << c.bits;
    const fb_var_screeninfo after = var();
    fb_fix_screeninfo f{};
    ASSERT_EQ(virtual_ops.get_fix(fd_, f), 0);
    if (c.accepted) {
      EXPECT_EQ(after.xres, c.xres);
      // A virtual height below the visible one is raised, not refused: the 800x600 row asks for 0
      // and gets 600.
      EXPECT_EQ(after.yres_virtual, std::max(c.yvirt, c.yres));
      EXPECT_EQ(f.line_length, c.line_length);
      EXPECT_EQ(f.visual, c.bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR);
      // Widened to 64 bits before multiplying. Only accepted rows count: 4096x8193 at 32 bits
      // would need 134234112 bytes, one line of 16384 past the limit, and must leave the memory as
      // it was.
      most = std::max<std::uint64_t>(most, std::uint64_t{c.line_length} * after.yres_virtual);
    }
    // The memory the file holds, reserved on its filesystem, as the device
    // reports it.
    struct stat st {};
    ASSERT_EQ(fstat(fd_, &st), 0);
    EXPECT_EQ(f.smem_len, most) << c.xres << "x" << c.yres << "x" << c.bits;
    EXPECT_EQ(st.st_size, off_t{kVirtualHeaderBytes} + static_cast<off_t>(most));
    // st_blocks counts units of 512 bytes, whatever the filesystem's block size. A file merely
    // extended to its length would have fewer blocks than its size needs.
    EXPECT_GE(st.st_blocks * 512, st.st_size);
    if (!c.accepted) {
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
  // With 720 visible lines of 1440, the last offset that fits is 1440 - 720 = 720; 721 would show
  // a line past the end. The 5 shows that an offset need not be a whole page, and leaves the
  // device off zero for the shrink below.
  const std::pair<std::uint32_t, bool> offsets[] = {
      {720, true}, {0, true}, {721, false}, {1440, false}, {5, true}};
  for (auto [y, ok] : offsets) {
    fb_var_screeninfo p = var();
    const std::uint32_t was = p.yoffset;
    p.yoffset = y;
    EXPECT_EQ(virtual_ops.pan(fd_, p) == 0, ok) << y;
    // A refused pan leaves the old offset: after 721 and 1440 it is still the 0 set before them.
    EXPECT_EQ(var().yoffset, ok ? y : was);
  }
  // Shrinking the virtual height moves the shown page back inside it.
  v = var();
  // The request still carries yoffset 5. With the virtual height equal to the visible one, 0 is
  // the only offset that fits, so the device has to correct it rather than keep it.
  v.yres_virtual = v.yres;
  ASSERT_EQ(virtual_ops.put_var(fd_, v), 0);
  EXPECT_EQ(var().yoffset, 0u);
}

TEST_F(VirtualDevice, KeepsTheColourMapAndRefusesRegistersPast255) {
  std::uint16_t r[2] = {0x1100, 0x2200}, g[2] = {0x3300, 0x4400}, b[2] = {0x5500, 0x6600};
  fb_cmap cmap{254, 2, r, g, b, nullptr};
  EXPECT_EQ(virtual_ops.put_cmap(fd_, cmap), 0);
  // Two registers from 255 would be 255 and 256, one past the map; from 254 they just fit.
  cmap.start = 255;
  EXPECT_EQ(virtual_ops.put_cmap(fd_, cmap), -1);
  std::uint16_t rr[256], gg[256], bb[256];
  fb_cmap all{0, 256, rr, gg, bb, nullptr};
  ASSERT_EQ(virtual_ops.get_cmap(fd_, all), 0);
  EXPECT_EQ(rr[254], 0x1100);
  // Also shows that the refused request wrote nothing: had it stored its first entry, register 255
  // would hold 0x3300 here and 0x5500 in blue.
  EXPECT_EQ(gg[255], 0x4400);
  EXPECT_EQ(bb[255], 0x6600);
}

TEST_F(VirtualDevice, RequestsOnOtherHandlesFail) {
  fb_var_screeninfo v{};
  EXPECT_EQ(virtual_ops.get_var(-1, v), -1);
  const std::string other = testing::TempDir() + "/not-a-framebuffer";
  // Five bytes cannot hold a header, so the requests must fail on what the file contains, not only
  // on a bad descriptor as above.
  std::ofstream(other) << "hello";
  const int fd = open(other.c_str(), O_RDWR);
  EXPECT_EQ(virtual_ops.get_var(fd, v), -1);
  EXPECT_EQ(virtual_ops.wait_vsync(fd), -1);
  close(fd);
  unlink(other.c_str());
}

TEST_F(VirtualDevice, ANewDeviceHasItsMemoryReservedNotOnlyItsSize) {
  // A sparse file maps fine and faults on the first pixel written once the
  // filesystem is full.
  struct stat st {};
  ASSERT_EQ(fstat(fd_, &st), 0);
  EXPECT_EQ(st.st_size, kFileBytes);
  EXPECT_GE(st.st_blocks * 512, kFileBytes);
}

TEST_F(VirtualDevice, AFileShorterThanItsHeaderSaysIsRefusedAndKept) {
  // The header goes on giving the full memory while the file is cut, down to one byte short. Going
  // from a smaller size to a larger one fills the gap with zeros, which must not make the file
  // pass for complete.
  for (const off_t size : {off_t{4096}, off_t{4096 + 1000}, off_t{32768}, kFileBytes - 1}) {
    ASSERT_EQ(ftruncate(fd_, size), 0);
    errno = 0;
    const int fd = virtual_ops.open(where_);
    EXPECT_EQ(fd, -1) << size;
    EXPECT_EQ(errno, kCutShort) << size;
    if (fd >= 0) close(fd);
    // The refusing open must neither extend the file to its proper size nor empty it.
    EXPECT_EQ(size_of(where_.path), size);
  }
}

TEST_F(VirtualDevice, MapsOnlyMemoryThereIsAndSaysWhyNot) {
  struct Case {
    off_t file_bytes;
    std::size_t map_bytes;
    int err;  // 0: mapped
  };
  // The order matters, as the cut lasts into the last row. The first two lengths are wrong by the
  // header alone: zero, and one byte past the memory. After the cut 8192 bytes of memory remain:
  // 640 * 480 = 307200 is within what the header gives but past the end of the file, where
  // touching a mapped page raises SIGBUS; 8192 fits exactly.
  const Case cases[] = {
      {kFileBytes, 0, EINVAL},
      {kFileBytes, kMemoryBytes + 1, EINVAL},
      {kFileBytes, kMemoryBytes, 0},
      {kVirtualHeaderBytes + 8192, 640 * 480, kCutShort},  // cut after the device was opened
      {kVirtualHeaderBytes + 8192, 8192, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ftruncate(fd_, c.file_bytes), 0);
    errno = 0;
    const fbrt::Addr a = virtual_ops.map(fd_, c.map_bytes, fbrt::window::map_shared);
    EXPECT_EQ(a != 0, c.err == 0) << c.file_bytes << " " << c.map_bytes;
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err) << c.file_bytes << " " << c.map_bytes;
    }
    // Run after every row, refused ones included, so that each map starts with the window free.
    fbrt::window::unmap_shared();
  }
}

// Whether the host address lies in a mapping of the open file `fd`, as
// /proc/self/maps lists it (by the file's inode).
bool maps_file(const void* host, int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(host);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::string perms, offset, device;
    unsigned long long inode = 0;
    std::istringstream fields(line);
    // A line reads "from-to perms offset device inode path". The addresses are hexadecimal and the
    // inode decimal, hence the switch of base; the dash is read as a character of its own, and the
    // device as text because of its colon.
    fields >> std::hex >> from >> dash >> to >> perms >> offset >> device >> std::dec >> inode;
    // The end address is exclusive. Mappings do not overlap, so the first range holding the
    // address settles the answer.
    if (at >= from && at < to) return inode == st.st_ino;
  }
  return false;
}

TEST_F(VirtualDevice, OnlyThePixelsAreMappedSoStrayWritesCannotReachTheHeader) {
  const fbrt::Addr a = virtual_ops.map(fd_, 4096, fbrt::window::map_shared);
  ASSERT_NE(a, 0u);
  // The byte goes in through the mapping and is read back below with pread at the header's length,
  // which shows both that the mapping is shared with the file and that it starts right after the
  // header.
  fbrt::poke8(a, 0x5A);
  if constexpr (fbrt::window::kReserved) {
    // The page in front of the pixels is the window's own (reserved, or the
    // application's memory), not the file's first page.
    EXPECT_FALSE(maps_file(fbrt::ptr(a - 1), fd_));
    EXPECT_TRUE(maps_file(fbrt::ptr(a), fd_));
  }
  fbrt::window::unmap_shared();
  VirtualHeader h;
  EXPECT_TRUE(read_header(fd_, h));
  std::uint8_t first = 0;
  ASSERT_EQ(pread(fd_, &first, 1, kVirtualHeaderBytes), 1);
  EXPECT_EQ(first, 0x5A);
}

TEST_F(VirtualDevice, ALockHeldElsewhereNeverHoldsUpACompleteDevice) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const int reader = open(where_.path, O_RDONLY | O_CLOEXEC);
  // Record locks belong to a process and are not inherited over fork, so the child meets this one
  // as a stranger's. It has to last until the child has ended, so the parent closes no descriptor
  // of the file before then.
  ASSERT_TRUE(lock_header_for_reading(reader));
  // Start-up's open, then a later one (a mode switch, the exit), in a
  // process other than the one holding the lock.
  EXPECT_EQ(in_child([&] {
              // Makes the first pass of the loop a start-up open, which may make a device, and the
              // second a later one, which may not. Neither has anything to write, the file being
              // complete.
              configure_virtual();
              for (int i = 0; i < 2; ++i) {
                const int fd = virtual_ops.open(where_);
                if (fd < 0) return 1;
                close(fd);
              }
              return 0;
            }),
            0);
  close(reader);
}

TEST_F(VirtualDevice, TheRefuseSettingRefusesEveryGeometry) {
  configure_virtual_with("FBRT_VIRTUAL_REFUSE", "1");
  fb_var_screeninfo v = var();
  EXPECT_EQ(virtual_ops.put_var(fd_, v), -1);
  // The same request on the same handle now succeeds, so the refusal came from the setting and not
  // from the geometry, and a setting acts on devices already open.
  configure_virtual_with();
  EXPECT_EQ(virtual_ops.put_var(fd_, v), 0);
}

TEST(VirtualGeometry, Settings) {
  struct Case {
    const char* text;
    bool ok;
    Geometry g;
  };
  // The oversized numbers are chosen to look valid if cut to 32 bits: 4294967297 is 2^32 + 1 and
  // would become 1, 4294967304 would become 8. For the limit two pages count: 4096x4097 at 32 bits
  // is 16384 * 4097 * 2 = 134250496 bytes, past 134217728.
  const Case cases[] = {{"640x480x16", true, {640, 480, 16}},
                        {"320x200x8", true, {320, 200, 8}},
                        {"800x600x32", true, {800, 600, 32}},
                        {"640x480x24", false, {}},
                        {"640x480", false, {}},
                        {"0x480x8", false, {}},
                        {"640x480x8junk", false, {}},
                        {"8192x8192x32", false, {}},
                        // Numbers that do not fit 32 bits, and what is not a plain number.
                        {"4294967297x1x8", false, {}},
                        {"1x4294967297x8", false, {}},
                        {"640x480x4294967304", false, {}},
                        {"-1x1x8", false, {}},
                        {" 640x480x8", false, {}},
                        {"640x+480x8", false, {}},
                        {"4096x4096x8", true, {4096, 4096, 8}},
                        // Two pages within the 128 MiB: a 4K monitor at 32 bits, and the
                        // largest square.
                        {"3840x2160x32", true, {3840, 2160, 32}},
                        {"4096x4096x32", true, {4096, 4096, 32}},
                        {"4096x4097x32", false, {}}};
  for (const Case& c : cases) {
    Geometry g;
    EXPECT_EQ(parse_geometry(c.text, g), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(std::make_tuple(g.width, g.height, g.bits),
                std::make_tuple(c.g.width, c.g.height, c.g.bits));
    }
  }
}

TEST(Locate, TheSettingThenTheDeviceThenAPerUserFile) {
  const std::string dir = testing::TempDir();
  // Named because it is present on hosts that have no framebuffer device.
  setenv("FRAMEBUFFER", "/dev/null", 1);
  EXPECT_EQ(locate().kind, Kind::linux_device);
  const std::string file = dir + "/located";
  setenv("FRAMEBUFFER", file.c_str(), 1);
  Location l = locate();
  EXPECT_EQ(l.kind, Kind::virtual_file);
  EXPECT_EQ(std::string(l.path), file);
  // A file the user names is not held to the owner-only rule; the default locations below are.
  EXPECT_FALSE(l.owner_only);
  unsetenv("FRAMEBUFFER");
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  l = default_virtual_location();
  EXPECT_EQ(std::string(l.path), dir + "/fbrt-fb0");
  EXPECT_TRUE(l.owner_only);
  unsetenv("XDG_RUNTIME_DIR");
  // Without a runtime directory the file lands in the shared /tmp, where the user id in the name
  // keeps users from colliding.
  EXPECT_EQ(std::string(default_virtual_location().path),
            "/tmp/fbrt-fb0-" + std::to_string(geteuid()));
  struct stat st {};
  // locate() comes to the per-user file only where there is no real device, so this is checked
  // only on such hosts. FRAMEBUFFER must be unset by now, or it would win.
  if (stat("/dev/fb0", &st) != 0) {
    EXPECT_EQ(std::string(locate().path), default_virtual_location().path);
  }
}

TEST(Locate, TheDefaultFileIsNeverReachedThroughALink) {
  const std::string dir = testing::TempDir();
  const std::string victim = dir + "/victim", link = dir + "/fbrt-fb0";
  std::ofstream(victim) << "keep";
  // A link left by an earlier run would make symlink fail with EEXIST.
  unlink(link.c_str());
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(virtual_ops.open(default_virtual_location()), -1);
  unsetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  ASSERT_EQ(stat(victim.c_str(), &st), 0);
  // Still the four bytes of "keep": the open neither emptied the target nor grew it into a device.
  EXPECT_EQ(st.st_size, 4);
  unlink(link.c_str());
  unlink(victim.c_str());
}

TEST(VirtualFile, AnEmptyFileLockedByAnotherProcessIsRefusedAfterABoundedWait) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const std::string path = testing::TempDir() + "/locked-" + std::to_string(getpid());
  const int holder = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  // An empty file has no header yet, so the child's open has to write one, and this read lock
  // stands in its way. With a complete device the same lock delays nothing.
  ASSERT_TRUE(lock_header_for_reading(holder));
  Location where;
  std::snprintf(where.path, sizeof where.path, "%s", path.c_str());
  EXPECT_EQ(in_child([&] {
              configure_virtual();
              // Evaluated left to right, so errno is read straight after the open that failed.
              return virtual_ops.open(where) == -1 && errno == kLocked ? 0 : 1;
            }),
            0);
  EXPECT_EQ(size_of(path.c_str()), 0);
  close(holder);
  unlink(path.c_str());
}

// A filesystem too small for the memory: a tmpfs of 64 KiB mounted in a
// mount namespace of a child, where the test may mount one.
TEST(VirtualFile, OnAFullFilesystemANewFileIsRefusedAndLeftEmpty) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const std::string dir = testing::TempDir() + "/full-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // Apart from the child's own results 0 to 3, so that a host that forbids the mount skips the
  // test instead of failing it.
  constexpr int kCannotMount = 77;
  const int status = in_child([&] {
    if (!fbrt::test::mount_small_filesystem(dir, "64k")) return kCannotMount;
    Location where;
    std::snprintf(where.path, sizeof where.path, "%s/fb", dir.c_str());
    configure_virtual();
    const int fd = virtual_ops.open(where);
    // Kept at once, before another call can change it. The 64 KiB cannot hold the 3686400 bytes of
    // memory, so the reservation must fail.
    const int err = errno;
    if (fd >= 0) return 1;
    if (err != ENOSPC) return 2;
    // Looked at in the child, because the mount is visible only in its namespace; the parent sees
    // just the empty directory, which it can remove.
    return size_of(where.path) == 0 ? 0 : 3;
  });
  rmdir(dir.c_str());
  if (status == kCannotMount) GTEST_SKIP() << "no mount namespace for a small filesystem here";
  EXPECT_EQ(status, 0) << "1: opened, 2: another error, 3: the file was not left empty";
}

TEST(Locate, APathTooLongToKeepIsRefusedNotShortened) {
  // Each name stays below the usual 255-byte limit for one component, and the whole path well
  // below the system's limit. The directories can thus be made, and the refusal has to come from
  // the length a Location can hold.
  const std::string dir = testing::TempDir() + "/" + std::string(200, 'd');
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/" + std::string(100, 'f');
  const std::string runtime_dir = dir + "/" + std::string(50, 'x');
  mkdir(runtime_dir.c_str(), 0700);
  struct Case {
    const char* framebuffer;
    const char* runtime_dir;
    std::string wanted;
  };
  const Case cases[] = {{path.c_str(), nullptr, path},
                        {"", runtime_dir.c_str(), runtime_dir + "/fbrt-fb0"}};
  for (const Case& c : cases) {
    setenv("FRAMEBUFFER", c.framebuffer, 1);
    if (c.runtime_dir) setenv("XDG_RUNTIME_DIR", c.runtime_dir, 1);
    // The second row asks for the default file directly, since locate() would prefer a /dev/fb0
    // present on the host.
    const Location l = c.framebuffer[0] ? locate() : default_virtual_location();
    // Cleared after the path was worked out, so the error checked is the open's own: the Location
    // itself has to carry that its path did not fit.
    errno = 0;
    EXPECT_EQ(virtual_ops.open(l), -1) << c.wanted;
    EXPECT_EQ(errno, ENAMETOOLONG) << c.wanted;
    // Nothing was made under the name cut to what fits.
    EXPECT_EQ(size_of(c.wanted.substr(0, sizeof l.path - 1).c_str()), -1) << c.wanted;
    // size_of gives -1 where there is no file, so nothing was made under the full name either.
    EXPECT_EQ(size_of(c.wanted.c_str()), -1) << c.wanted;
  }
  unsetenv("FRAMEBUFFER");
  unsetenv("XDG_RUNTIME_DIR");
  // The inner directory goes first, as rmdir removes only empty ones; a file made by mistake would
  // keep it in place.
  rmdir(runtime_dir.c_str());
  rmdir(dir.c_str());
}

}  // namespace
