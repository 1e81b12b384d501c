// A virtual framebuffer file whose header lies, and requests whose sizes
// would wrap: the device never reports a geometry that does not fit its
// memory (as a driver never does), fbshot's reading refuses a shown page
// outside the memory, only start-up's open makes a device, and a file-size
// limit is refused like a full filesystem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "core/window.h"
#include "platform/framebuffer.h"
#include "platform/framebuffer_snapshot.h"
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
constexpr off_t kFileBytes = off_t{kVirtualHeaderBytes} + kMemoryBytes;

class VirtualHeaderTest : public testing::Test {
 protected:
  void SetUp() override {
    configure_virtual_with();
    std::snprintf(where_.path, sizeof where_.path, "%s", (dir_ / "fb").c_str());
    fd_ = virtual_ops.open(where_);
    ASSERT_GE(fd_, 0);
    ASSERT_TRUE(read_header(fd_, made_));
  }
  void TearDown() override { close(fd_); }
  void write_header(const VirtualHeader& h) {
    ASSERT_EQ(pwrite(fd_, &h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
  }
  fbrt::test::TempDir dir_;
  Location where_;
  int fd_ = -1;
  VirtualHeader made_;
};

TEST_F(VirtualHeaderTest, AGeometryThatDoesNotFitItsMemoryIsNeverReported) {
  struct Case {
    const char* what;
    std::uint32_t xres, yres, xvirt, yvirt, xoff, yoff, bits, line;
    bool device;       // the device's requests take it
    const char* shot;  // what fbshot's reading says of it; nullptr: read
  };
  const Case cases[] = {
      // Shown page at 2^64 + 1 bytes: the presenter's mapping check wrapped.
      {"1x2 at (1, 0xffffffff), line 0xffffffff", 1, 2, 1280, 720, 1, 0xffffffff, 16, 0xffffffff,
       false, "does not fit the 3686400 bytes"},
      // fbshot took its end for 0 and allocated 2 GiB of rows to read.
      {"1x0x80000002 at y 0x80000000, line 0xffffffff", 1, 0x80000002, 1, 0xffffffff, 0, 0x80000000,
       8, 0xffffffff, false, "does not fit"},
      // fbshot's row offsets overflowed a signed 64-bit number.
      {"1x3 at y 0xffffffff, line 0xffffffff", 1, 3, 1, 3, 0, 0xffffffff, 8, 0xffffffff, false,
       "does not fit"},
      {"2^31 x 2^31 at 32 bits, whose size wraps to 0", 0x80000000, 0x80000000, 0x80000000,
       0x80000000, 0, 0, 32, 0, false, "does not fit"},
      {"a row past its line", 16, 16, 1280, 720, 0xfffffff0, 0, 16, 2560, false, "does not fit"},
      {"more than 32 bits a pixel", 640, 480, 640, 480, 0, 0, 0xffffffff, 640, false,
       "not supported"},
      // Inside the memory, but not a state a driver is ever in.
      {"a page below the virtual screen", 640, 480, 640, 480, 0, 10, 8, 640, false, nullptr},
      {"a line shorter than a virtual row", 640, 480, 1280, 480, 0, 0, 8, 640, false, nullptr},
      {"a virtual screen one line past the memory", 1280, 1440, 1280, 1441, 0, 0, 16, 2560, false,
       nullptr},
      // What the device itself leaves.
      {"page 1 of two", 640, 480, 640, 960, 0, 480, 8, 640, true, nullptr},
      {"all its memory", 1280, 1440, 1280, 1440, 0, 0, 16, 2560, true, nullptr},
      {"12-bit pixels in two bytes", 640, 480, 640, 480, 0, 0, 12, 1280, true,
       "12 bits per pixel is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualHeader h = made_;
    h.var.xres = c.xres;
    h.var.yres = c.yres;
    h.var.xres_virtual = c.xvirt;
    h.var.yres_virtual = c.yvirt;
    h.var.xoffset = c.xoff;
    h.var.yoffset = c.yoff;
    h.var.bits_per_pixel = c.bits;
    h.line_length = c.line;
    write_header(h);

    // On a handle opened before the header changed.
    fb_var_screeninfo v{};
    fb_fix_screeninfo f{};
    EXPECT_EQ(virtual_ops.get_var(fd_, v) == 0, c.device);
    EXPECT_EQ(virtual_ops.get_fix(fd_, f) == 0, c.device);
    EXPECT_EQ(virtual_ops.map(fd_, 4096, fbrt::window::map_shared) != 0, c.device);
    fbrt::window::unmap_shared();
    // At start-up: refused as a file that holds no device, and left as it is.
    configure_virtual();
    errno = 0;
    const int fd = virtual_ops.open(where_);
    EXPECT_EQ(fd >= 0, c.device);
    if (fd >= 0) close(fd);
    if (!c.device) {
      EXPECT_EQ(errno, kNoDevice);
    }
    VirtualHeader after;
    ASSERT_TRUE(read_header(fd_, after));
    EXPECT_EQ(std::memcmp(&after, &h, sizeof h), 0);
    EXPECT_EQ(size_of(where_.path), kFileBytes);

    Snapshot shot;
    std::string error;
    EXPECT_EQ(take_snapshot(where_, shot, error), c.shot == nullptr) << error;
    if (c.shot) {
      EXPECT_NE(error.find(c.shot), std::string::npos) << error;
      EXPECT_TRUE(shot.pixels.empty());
    } else {
      EXPECT_EQ(shot.pixels.size(), std::size_t{c.xres} * c.yres * ((c.bits + 7) / 8));
    }
  }
}

TEST_F(VirtualHeaderTest, RequestsWhoseSizesWrapAreRefusedAndPagesStayInside) {
  struct Case {
    const char* what;
    bool kms;
    std::uint32_t xres, yres, xvirt, yvirt, xoff, yoff, bits;
    bool accepted;
  };
  const Case cases[] = {
      // 2^31 x 2^31 x 4 bytes is 2^64: taken for 0 bytes.
      {"2^31 x 2^31 at 32 bits", false, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0, 0, 32,
       false},
      {"2^30 x 4 at 32 bits", false, 0x40000000, 4, 0, 0, 0, 0, 32, false},
      {"an offset past the virtual screen", false, 640, 480, 640, 960, 0, 5000, 8, true},
      // The fbdev emulation keeps its buffer; a page moved out of it by the
      // offsets asked for would lie past the memory.
      {"fbdev emulation, y offset past the buffer", true, 640, 480, 0, 0, 0, 600, 16, true},
      {"fbdev emulation, x offset past the buffer", true, 640, 480, 0, 0, 1000, 0, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configure_virtual_with(c.kms ? "FBRT_VIRTUAL_KMS" : nullptr, "1");
    write_header(made_);
    fb_var_screeninfo v = made_.var;
    v.xres = c.xres;
    v.yres = c.yres;
    v.xres_virtual = c.xvirt;
    v.yres_virtual = c.yvirt;
    v.xoffset = c.xoff;
    v.yoffset = c.yoff;
    v.bits_per_pixel = c.bits;
    v.activate = FB_ACTIVATE_NOW;
    EXPECT_EQ(virtual_ops.put_var(fd_, v) == 0, c.accepted);
    fb_var_screeninfo now{};
    ASSERT_EQ(virtual_ops.get_var(fd_, now), 0);
    EXPECT_LE(std::uint64_t{now.xoffset} + now.xres, now.xres_virtual);
    EXPECT_LE(std::uint64_t{now.yoffset} + now.yres, now.yres_virtual);
    if (c.accepted) {
      EXPECT_EQ(std::make_pair(now.xres, now.yres), std::make_pair(c.xres, c.yres));
    }
  }
  configure_virtual();
}

TEST(VirtualSetting, AStartUpGeometryWhoseSizeWrapsIsRefused) {
  const std::pair<const char*, bool> cases[] = {
      {"2147483648x2147483648x32", false},  // 2^64 bytes, 0 in 64 bits
      {"4294967295x4294967295x8", false},
      {"2048x2048x32", true},
  };
  for (const auto& [text, ok] : cases) {
    Geometry g;
    EXPECT_EQ(parse_geometry(text, g), ok) << text;
  }
}

// Only start-up's open may make a device: a later one (a mode switch, the
// exit, the cleanup of a dying process) finds a cut or removed file and
// refuses it, writing nothing there.
TEST_F(VirtualHeaderTest, OnlyTheFirstOpenAfterConfiguringMakesADevice) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"cut to 0", [&] { ASSERT_EQ(ftruncate(fd_, 0), 0); }},
      {"removed", [&] { ASSERT_EQ(unlink(where_.path), 0); }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    const off_t was = size_of(where_.path);
    change();
    const off_t changed = size_of(where_.path);
    ASSERT_NE(changed, was);
    EXPECT_EQ(virtual_ops.open(where_), -1);
    EXPECT_EQ(size_of(where_.path), changed);
    configure_virtual();
    const int fd = virtual_ops.open(where_);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(size_of(where_.path), kFileBytes);
    close(fd_);
    fd_ = fd;
  }
}

volatile sig_atomic_t xfsz_seen = 0;
void on_xfsz(int, siginfo_t*, void*) { xfsz_seen = 1; }

// Under a file-size limit a new device is refused with EFBIG, not ended by
// SIGXFSZ, and the signal's disposition is what it was: the same handler,
// flags and mask, still called, with no signal of the refusal left pending
// where the caller blocks it.
TEST(VirtualLimit, ANewDevicePastTheFileSizeLimitIsRefusedAndTheSignalPutBack) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const fbrt::test::TempDir dir;
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "SIGXFSZ blocked" : "SIGXFSZ caught");
    const std::string path = dir / (blocked ? "blocked" : "caught");
    const int status = in_child([&] {
      struct sigaction mine {};
      mine.sa_sigaction = on_xfsz;
      mine.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&mine.sa_mask);
      sigaddset(&mine.sa_mask, SIGUSR1);
      sigaction(SIGXFSZ, &mine, nullptr);
      sigset_t xfsz;
      sigemptyset(&xfsz);
      sigaddset(&xfsz, SIGXFSZ);
      if (blocked) sigprocmask(SIG_BLOCK, &xfsz, nullptr);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 1 << 20;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 7;
      Location where;
      std::snprintf(where.path, sizeof where.path, "%s", path.c_str());
      configure_virtual();
      const int fd = virtual_ops.open(where);
      if (fd >= 0 || errno != EFBIG) return 1;
      if (size_of(path.c_str()) != 0) return 2;
      if (xfsz_seen) return 3;
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGXFSZ)) return 4;
      struct sigaction now {};
      sigaction(SIGXFSZ, nullptr, &now);
      if (now.sa_sigaction != on_xfsz ||
          (now.sa_flags & (SA_SIGINFO | SA_RESTART)) != (SA_SIGINFO | SA_RESTART) ||
          !sigismember(&now.sa_mask, SIGUSR1))
        return 5;
      sigprocmask(SIG_UNBLOCK, &xfsz, nullptr);
      raise(SIGXFSZ);
      return xfsz_seen ? 0 : 6;
    });
    EXPECT_EQ(status, 0)
        << "1: not refused with EFBIG, 2: the file not left empty, 3: the "
           "handler ran, 4: left pending, 5: not put back, 6: not called, 7: no limit, "
        << 128 + SIGXFSZ << ": ended by SIGXFSZ";
  }
}

// Under a file-size limit below the header (ulimit -f 0, or 1 KiB) an
// existing device refuses every request that writes it with EFBIG: nothing
// of the header is written (the kernel would write the first KiB of it
// without a word) and no SIGXFSZ ends the process, whose disposition is
// the default one here. A limit between the header and the memory a larger
// mode needs refuses only the growth.
TEST_F(VirtualHeaderTest, AnExistingDeviceUnderTheFileSizeLimitRefusesWhatItCannotWrite) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  struct Case {
    rlim_t limit;
    bool header_refused;
  };
  const Case cases[] = {{0, true}, {1024, true}, {off_t{kFileBytes}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    write_header(made_);
    const int status = in_child([&] {
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = c.limit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
      const auto refused = [](int r) { return r == -1 && errno == EFBIG; };
      fb_var_screeninfo v = made_.var;
      v.yres_virtual = 2 * v.yres;
      fb_var_screeninfo test = v;
      test.activate = FB_ACTIVATE_TEST;
      std::uint16_t r[1] = {0xffff}, g[1] = {0}, b[1] = {0};
      const fb_cmap one{5, 1, r, g, b, nullptr};
      fb_var_screeninfo pan = made_.var;
      const int results[] = {virtual_ops.put_var(fd_, test), virtual_ops.put_var(fd_, v),
                             virtual_ops.put_cmap(fd_, one), virtual_ops.pan(fd_, pan),
                             virtual_ops.blank(fd_, FB_BLANK_NORMAL)};
      for (int i = 0; i < 5; ++i)
        if (refused(results[i]) != c.header_refused) return 1 + i;
      // Both pages of 1280x1024 at 32 bits need the file to grow past it.
      v.xres = v.xres_virtual = 1280;
      v.yres = 1024;
      v.yres_virtual = 2048;
      v.bits_per_pixel = 32;
      test = v;
      test.activate = FB_ACTIVATE_TEST;
      if (!refused(virtual_ops.put_var(fd_, test)) || !refused(virtual_ops.put_var(fd_, v)))
        return 6;
      return 0;
    });
    EXPECT_EQ(status, 0) << "1 to 5: a request that should " << (c.header_refused ? "" : "not ")
                         << "have been refused, 6: the growth not refused, 10: no limit, "
                         << 128 + SIGXFSZ << ": ended by SIGXFSZ";
    VirtualHeader after;
    ASSERT_TRUE(read_header(fd_, after));
    if (c.header_refused) {
      EXPECT_EQ(std::memcmp(&after, &made_, sizeof after), 0);
    }
    EXPECT_EQ(after.memory_bytes, made_.memory_bytes);
    EXPECT_EQ(size_of(where_.path), kFileBytes);
  }
}

}  // namespace
