// fbshot's source and output paths: a link or another user's file in a
// folder that other users may write into is neither read nor written (the
// other user is uid 65534, which the test, as root, gives what it plants);
// an output it did not create stays when the writing fails, and only one it
// made is removed; and a source whose colour fields do not fit its pixels is
// refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "platform/pixel_format.h"
#include "support/files.h"
#include "support/pty.h"

namespace {

using fbrt::test::Finished;
using fbrt::test::PtyProcess;
using fbrt::test::size_of;

constexpr uid_t kOther = 65534;

class FbshotPaths : public testing::Test {
 protected:
  // A virtual framebuffer file of width x height at 32 bits with pixels
  // that do not compress (a PNG of them is larger than they are), its
  // red field at `red`.
  std::string source(const std::string& name, std::uint32_t width = 256, std::uint32_t height = 256,
                     fb_bitfield red = {16, 8, 0}) {
    fbrt::fbdev::VirtualHeader h;
    std::memcpy(h.magic, fbrt::fbdev::kVirtualMagic, sizeof h.magic);
    h.var.xres = h.var.xres_virtual = width;
    h.var.yres = h.var.yres_virtual = height;
    fbrt::set_format(h.var, fbrt::kXrgb8888);
    h.var.red = red;
    h.line_length = width * 4;
    // The 16 MiB every file gave before files were sized from their
    // geometry, in a file of the header and the page: readers take what
    // the file holds, and such a file is also a kept last picture.
    h.memory_bytes = 16u << 20;
    std::string bytes(fbrt::fbdev::kVirtualHeaderBytes + std::size_t{width} * height * 4, 0);
    std::memcpy(bytes.data(), &h, sizeof h);
    std::mt19937 random(width * 31 + height);
    for (std::size_t i = fbrt::fbdev::kVirtualHeaderBytes; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(random());
    const std::string path = temp_ / name;
    fbrt::test::put(path, bytes);
    return path;
  }
  // A folder of the test's own that everyone may write into, as /tmp.
  std::string shared() {
    const std::string dir = temp_ / ("shared" + std::to_string(serial_++));
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(chmod(dir.c_str(), 01777), 0);
    return dir;
  }
  Finished fbshot(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {fbrt::test::built("tools/fbshot/fbshot")};
    argv.insert(argv.end(), args.begin(), args.end());
    return fbrt::test::run_to_end(argv, env);
  }
  void give_away(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), kOther, kOther), 0);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    if (!S_ISLNK(st.st_mode)) {
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    }
  }

  fbrt::test::TempDir temp_;
  int serial_ = 0;
};

TEST_F(FbshotPaths, WritesNoLinkAndNoFileOfAnotherUserInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string src = source("src");
  struct Case {
    const char* what;
    bool link;  // a link to the other user's file, else that file itself
    const char* said;
  };
  const Case cases[] = {
      {"a link", true,
       "is a symbolic link in a folder that other users may write into, which is not followed "
       "there (it was left as it is)"},
      {"the other user's file", false,
       "belongs to user 65534, not to this user, in a folder that other users may write into "
       "(it was left as it is)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = shared();
    const std::string theirs = temp_ / ("theirs" + std::to_string(serial_++));
    fbrt::test::put(theirs, "keep");
    give_away(theirs);
    const std::string out = dir + "/out.png";
    if (c.link) {
      ASSERT_EQ(symlink(theirs.c_str(), out.c_str()), 0);
      give_away(out);
    } else {
      ASSERT_EQ(rename(theirs.c_str(), out.c_str()), 0);
    }
    auto p = fbshot({src, out});
    EXPECT_EQ(p.exit_code, 1);
    EXPECT_NE(p.errors.find("fbshot: " + out + ": " + c.said), std::string::npos) << p.errors;
    EXPECT_EQ(fbrt::test::contents(c.link ? theirs : out), "keep");
  }
}

TEST_F(FbshotPaths, ReadsNoLinkAndNoFileOfAnotherUserInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  struct stat st {};
  const std::string dir = shared();
  const std::string theirs = source("theirs");
  give_away(theirs);
  const std::string link = dir + "/fbrt-fb0";
  ASSERT_EQ(symlink(theirs.c_str(), link.c_str()), 0);
  give_away(link);
  const std::string planted = dir + "/planted";
  ASSERT_EQ(rename(source("planted").c_str(), planted.c_str()), 0);
  give_away(planted);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string said;
  };
  std::vector<Case> cases = {
      {"a link as SOURCE", {link, temp_ / "a.png"}, {}, link + ": is a symbolic link in a folder"},
      {"another user's file as SOURCE",
       {planted, temp_ / "b.png"},
       {},
       planted + ": belongs to user 65534, not to this user, in a folder"},
  };
  // Without SOURCE, the per-user file the library would use, when there is
  // no device to use first.
  if (stat("/dev/fb0", &st) != 0 && stat("/dev/dri", &st) != 0)
    cases.push_back({"a link at the per-user file",
                     {temp_ / "c.png"},
                     {"FRAMEBUFFER=", "XDG_RUNTIME_DIR=" + dir},
                     link + ": is a symbolic link in a folder"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = fbshot(c.args, c.env);
    EXPECT_EQ(p.exit_code, 1);
    EXPECT_NE(p.errors.find("fbshot: " + c.said), std::string::npos) << p.errors;
    EXPECT_EQ(size_of(c.args.back()), -1);
  }
}

// A character device of /dev/full's kind, whose every write fails with
// ENOSPC: libpng removes the name it wrote to after a failed write.
TEST_F(FbshotPaths, AFailedWriteLeavesAnOutputItDidNotCreate) {
  const std::string src = source("src");
  const std::string full = temp_ / "full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "no device node can be made here (" << std::strerror(errno) << ")";
  auto p = fbshot({src, full});
  EXPECT_EQ(p.exit_code, 1);
  EXPECT_NE(p.errors.find("fbshot: " + full + ": No space left on device"), std::string::npos)
      << p.errors;
  struct stat st {};
  ASSERT_EQ(lstat(full.c_str(), &st), 0) << "the device node was removed";
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Under a file-size limit, with SIGXFSZ ignored by the shell that starts it,
// the PNG cannot be written whole: a file fbshot made is removed again, one
// that was there stays.
TEST_F(FbshotPaths, AFailedWriteRemovesOnlyAFileItMade) {
  const std::string src = source("src");
  const std::string made = temp_ / "made.png", there = temp_ / "there.png";
  fbrt::test::put(there, "before");
  for (const std::string& out : {made, there}) {
    PtyProcess p({"/bin/sh", "-c",
                  "trap '' XFSZ; ulimit -f 8 && exec " + fbrt::test::built("tools/fbshot/fbshot") +
                      " '" + src + "' '" + out + "'"});
    p.wait();
    EXPECT_EQ(p.exit_code(), 1) << out << ": signal " << p.term_signal();
    EXPECT_NE(p.errors().find("fbshot: " + out + ": File too large"), std::string::npos)
        << p.errors();
  }
  EXPECT_EQ(size_of(made), -1);
  EXPECT_NE(size_of(there), -1);
}

TEST_F(FbshotPaths, ASourceWhoseColourFieldsDoNotFitItsPixelsIsRefused) {
  const struct {
    fb_bitfield red;
    const char* said;
  } cases[] = {
      {{40, 8, 0}, "the red field (offset 40, length 8) does not fit a 32-bit pixel"},
      {{0, 0xffffffff, 0}, "the red field (offset 0, length 4294967295) does not fit"},
      {{0xfffffff8, 8, 0}, "the red field (offset 4294967288, length 8) does not fit"},
      {{31, 32, 0}, "the red field (offset 31, length 32) does not fit a 32-bit pixel"},
  };
  for (const auto& c : cases) {
    const std::string src = source("fields" + std::to_string(serial_++), 4, 4, c.red);
    const std::string out = temp_ / "fields.png";
    for (const char* last : {"", "--last"}) {
      std::vector<std::string> args = {src, out};
      if (last[0]) {
        ASSERT_EQ(rename(src.c_str(), (src + ".last").c_str()), 0);
        args.insert(args.begin(), last);
      }
      auto p = fbshot(args);
      EXPECT_EQ(p.exit_code, 1) << c.red.offset << " " << last;
      EXPECT_NE(p.errors.find(c.said), std::string::npos) << p.errors;
      EXPECT_EQ(size_of(out), -1);
    }
  }
}

}  // namespace
