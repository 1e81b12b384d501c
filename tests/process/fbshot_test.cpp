// fbshot as a user meets it: its options, and sources that are no
// framebuffer or whose header lies about the memory behind it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"
#include "support/pty.h"

namespace {

using fbrt::test::PtyProcess;

// Files as the library made them before it sized them from the geometry
// asked for: 16 MiB of memory, whatever the geometry.
constexpr std::uint32_t kOldMemoryBytes = 16u << 20;

class FbshotTool : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }

  // A virtual framebuffer file written directly: a header of the given
  // geometry, and `bytes` of file in all.
  std::string file(std::uint32_t xres, std::uint32_t yres, std::uint32_t bits,
                   std::uint32_t line_length, off_t bytes) {
    fbrt::fbdev::VirtualHeader h;
    std::memcpy(h.magic, fbrt::fbdev::kVirtualMagic, sizeof h.magic);
    h.var.xres = h.var.xres_virtual = xres;
    h.var.yres = h.var.yres_virtual = yres;
    h.var.bits_per_pixel = bits;
    h.var.red = {11, 5, 0};
    h.var.green = {5, 6, 0};
    h.var.blue = {0, 5, 0};
    h.line_length = line_length;
    h.memory_bytes = kOldMemoryBytes;
    const std::string path = dir_ + "/fb" + std::to_string(serial_++);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(&h), sizeof h);
    EXPECT_EQ(truncate(path.c_str(), bytes), 0);
    return path;
  }

  PtyProcess fbshot(std::vector<std::string> args) {
    args.insert(args.begin(), fbrt::test::built("tools/fbshot/fbshot"));
    return PtyProcess(args);
  }

  bool exists(const std::string& name) const {
    return access((dir_ + "/" + name).c_str(), F_OK) == 0;
  }

  fbrt::test::TempDir temp_;
  const std::string dir_ = temp_.path();
  int serial_ = 0;
};

constexpr off_t kFull = off_t{fbrt::fbdev::kVirtualHeaderBytes} + kOldMemoryBytes;

TEST_F(FbshotTool, HelpVersionAndNamesThatLookLikeOptions) {
  const std::string good = file(64, 32, 16, 128, kFull);
  const std::string usage = "usage: fbshot [--last] [SOURCE] OUT.png";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // expected in standard output and standard error
    const char* not_made;  // an output name that must not have been written
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, "", "--help"},
      {{"-h"}, 0, usage, "", "-h"},
      {{"--version"}, 0, std::string("fbshot (fbrt) ") + FBRT_VERSION + "\r\n", "", "--version"},
      {{good, "-out.png"},
       2,
       "",
       "the output name -out.png starts with \"-\"; write ./-out.png\n" + usage,
       "-out.png"},
      {{"-x.png"}, 2, "", "unknown option -x.png", "-x.png"},
      {{"--colour", dir_ + "/shot.png"}, 2, "", "unknown option --colour\n" + usage, "shot.png"},
      {{good, dir_ + "/a.png", dir_ + "/b.png"}, 2, "", usage, "a.png"},
  };
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  for (const Case& c : cases) {
    auto p = fbshot(c.args);
    p.wait();
    EXPECT_EQ(p.exit_code(), c.status) << c.args[0];
    EXPECT_NE(p.output().find(c.out), std::string::npos) << c.args[0] << ": " << p.output();
    EXPECT_NE(p.errors().find(c.err), std::string::npos) << c.args[0] << ": " << p.errors();
    EXPECT_FALSE(exists(c.not_made)) << c.args[0];
  }
  ASSERT_EQ(chdir("/"), 0);
  // And a plain one still works.
  auto p = fbshot({good, dir_ + "/shot.png"});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0) << p.errors();
  EXPECT_TRUE(exists("shot.png"));
}

TEST_F(FbshotTool, RefusesSourcesWhoseGeometryOrKindDoesNotHoldAPicture) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::uint32_t big = 0x7fffffff;
  struct Case {
    std::string source;
    std::string said;
  };
  const Case cases[] = {
      {file(big, big, 8, big, kFull), "does not fit the 16777216 bytes of memory there are"},
      {file(20000, 20000, 32, 80000, kFull), "does not fit the 16777216 bytes"},
      // A header that fits its memory, in a file cut to 1000 bytes of it.
      {file(640, 480, 8, 640, fbrt::fbdev::kVirtualHeaderBytes + 1000),
       "does not fit the 1000 bytes"},
      {file(640, 480, 8, 320, kFull), "(line 320 bytes) does not fit"},
      {file(640, 480, 24, 1920, kFull), "24 bits per pixel is not supported"},
      {fifo, "neither a regular file nor a framebuffer device"},
      {"/dev/null", "neither a regular file nor a framebuffer device"},
      {dir_, "neither a regular file nor a framebuffer device"},
  };
  for (const Case& c : cases) {
    auto p = fbshot({c.source, dir_ + "/out.png"});
    p.wait();
    EXPECT_EQ(p.exit_code(), 1) << c.source;
    EXPECT_NE(p.errors().find(c.said), std::string::npos) << c.source << ": " << p.errors();
    EXPECT_FALSE(exists("out.png")) << c.source;
  }
}

TEST_F(FbshotTool, NeedsNoApplicationWindow) {
  // A sanitizer's run-time or an emulator needs more address space than this
  // limit allows whatever fbshot does.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "the emulator needs the address space";
  // Far less than the 8 GiB window the library reserves.
  const std::string cmd = "ulimit -v 500000 && exec " + fbrt::test::built("tools/fbshot/fbshot") +
                          " '" + file(64, 32, 16, 128, kFull) + "' '" + dir_ +
                          "/shot.png' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(exists("shot.png"));
}

}  // namespace
