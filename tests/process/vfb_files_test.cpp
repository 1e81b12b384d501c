// Virtual framebuffer files that lie, are cut, locked or planted, as a
// program on them meets them: it says what it found and goes on, or ends
// with a line that says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;

// Holds a read lock on the header, as any process reading the file may.
// Closing any descriptor of the file ends it (a POSIX record lock).
class HeaderLock {
 public:
  explicit HeaderLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = fbrt::fbdev::kVirtualHeaderBytes;
    held_ = fd_ >= 0 && fcntl(fd_, F_SETLK, &lock) == 0;
  }
  ~HeaderLock() {
    if (fd_ >= 0) close(fd_);
  }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

class VfbFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Where a refused file makes the program fall back to: a directory of
    // this test's own, inside the screen's folder, which takes it along.
    runtime_dir_ = screen_.beside("run");
    ASSERT_EQ(mkdir(runtime_dir_.c_str(), 0700), 0);
  }
  PtyProcess run(const std::string& scenario, const std::string& framebuffer) {
    return PtyProcess({fbrt::test::app("tapp_fb"), scenario},
                      {"FRAMEBUFFER=" + framebuffer, "XDG_RUNTIME_DIR=" + runtime_dir_});
  }
  PtyProcess run(const std::string& scenario) { return run(scenario, screen_.fb()); }
  // A complete device, as a first program leaves it.
  void make_device() {
    auto p = run("palette");
    p.wait();
    ASSERT_EQ(p.exit_code(), 0) << p.errors();
  }
  bool intact() {
    fbrt::fbdev::VirtualHeader h;
    return screen_.header(h) &&
           std::memcmp(h.magic, fbrt::fbdev::kVirtualMagic, sizeof h.magic) == 0;
  }
  fbrt::test::ScreenFiles screen_{"vfbfiles"};
  std::string runtime_dir_;
};

TEST_F(VfbFiles, AFileThatLiesIsRefusedWithWhatWasFoundAndLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // the FRAMEBUFFER to use
    const char* said;
  };
  const auto cut_to = [this](off_t size) {
    return [this, size] {
      make_device();
      EXPECT_EQ(truncate(screen_.fb().c_str(), size), 0);
      return screen_.fb();
    };
  };
  const Case cases[] = {
      {"cut to 4096", cut_to(4096),
       "is a virtual framebuffer file of 4096 bytes, shorter than the 3690496"},
      {"cut to 32 KiB", cut_to(32768), "of 32768 bytes, shorter than the 3690496 its header gives"},
      {"a geometry larger than its memory",
       [this] {
         make_device();
         std::fstream f(screen_.fb(), std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(offsetof(fbrt::fbdev::VirtualHeader, var));
         const std::uint32_t huge[4] = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
         f.write(reinterpret_cast<const char*>(huge), sizeof huge);
         return screen_.fb();
       },
       "is a file that holds no virtual framebuffer (it was left as it is)"},
      {"a FIFO",
       [this] {
         EXPECT_EQ(mkfifo(screen_.fb().c_str(), 0600), 0);
         return screen_.fb();
       },
       "is not a regular file (it was left as it is)"},
      {"a path of 300 characters", [this] { return screen_.fb() + "/" + std::string(300, 'p'); },
       "is a path longer than 255 characters, which was not used"},
  };
  for (const Case& c : cases) {
    screen_.reset();
    const std::string fb = c.prepare();
    struct stat before {};
    stat(fb.c_str(), &before);
    auto p = run("palette", fb);
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << c.name;
    EXPECT_NE(p.errors().find(c.said), std::string::npos) << c.name << ": " << p.errors();
    EXPECT_NE(p.errors().find("drawn into the virtual framebuffer " + runtime_dir_ + "/fbrt-fb0"),
              std::string::npos)
        << c.name << ": " << p.errors();
    struct stat after {};
    stat(fb.c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size) << c.name;
  }
}

TEST_F(VfbFiles, AFilePlantedAtTheDefaultPathIsNamedForWhatItIs) {
  struct stat st {};
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  if (stat("/dev/fb0", &st) == 0) GTEST_SKIP() << "the default path is used only without /dev/fb0";
  const std::string planted = runtime_dir_ + "/fbrt-fb0";
  std::ofstream(planted) << "not yours";
  ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
  auto p = run("palette", "");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_NE(p.errors().find("belongs to user 65534, not to this user"), std::string::npos)
      << p.errors();
  EXPECT_EQ(p.errors().find("video group"), std::string::npos) << p.errors();
}

TEST_F(VfbFiles, AFileCutWhileDrawnOnEndsWithALineThatSaysSo) {
  auto p = run("draw-forever");
  ASSERT_TRUE(p.wait_for("R"));
  ASSERT_EQ(truncate(screen_.fb().c_str(), 32768), 0);
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGBUS);
  EXPECT_NE(p.errors().find("the virtual framebuffer " + screen_.fb() + " was cut to 32768 bytes"),
            std::string::npos)
      << p.errors();
}

TEST_F(VfbFiles, ALockHeldByAnotherProcessHoldsUpNothing) {
  make_device();
  {
    HeaderLock lock(screen_.fb());
    ASSERT_TRUE(lock.held());
    auto p = run("palette");
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << "start-up: " << p.errors();
  }
  struct Case {
    const char* scenario;
    std::function<void(PtyProcess&)> end;
    int status;  // exit code, or minus the signal
  };
  const Case cases[] = {
      {"switch-on-key",
       [](PtyProcess& p) {
         p.wait_reading();
         p.type("k");
       },
       0},
      {"page1", [](PtyProcess& p) { p.signal(SIGTERM); }, -SIGTERM},
  };
  for (const Case& c : cases) {
    auto p = run(c.scenario);
    ASSERT_TRUE(p.wait_for("R")) << c.scenario;
    {
      HeaderLock lock(screen_.fb());
      ASSERT_TRUE(lock.held());
      c.end(p);
      p.wait();
    }
    EXPECT_EQ(p.exit_code() >= 0 ? p.exit_code() : -p.term_signal(), c.status)
        << c.scenario << p.errors();
    fbrt::fbdev::VirtualHeader h;
    ASSERT_TRUE(screen_.header(h));
    EXPECT_EQ(h.var.yres_virtual, h.var.yres) << c.scenario;
  }
}

TEST_F(VfbFiles, AStrayWriteBelowThePixelsLeavesTheFileUsable) {
  auto p = run("header-poke");
  p.wait();
  // Below the pixels lies other memory of the application (or, on a 32-bit
  // host, possibly none, and the write faults); never the file's header.
  EXPECT_TRUE(p.exit_code() == 0 || p.term_signal() == SIGSEGV) << p.errors();
  EXPECT_TRUE(intact());
  auto next = run("palette");
  next.wait();
  EXPECT_EQ(next.exit_code(), 0);
  EXPECT_EQ(next.errors(), "");
}

// Every line the library writes on standard error is a note of its own,
// said once, with the library's name in front: also when start-up reads the
// settings again for the per-user file it falls back to.
TEST_F(VfbFiles, EveryLineOnStandardErrorIsANoteSaidOnce) {
  const std::string dir = screen_.beside("a-folder");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string fell_back =
      "fbrt: The framebuffer " + dir +
      " could not be opened (Is a directory); the screen was drawn into the virtual framebuffer " +
      runtime_dir_ + "/fbrt-fb0 instead.";
  struct Case {
    const char* setting;
    const char* said;
  };
  const Case cases[] = {
      {"FBRT_VIRTUAL_MODE=640x480", "fbrt: FBRT_VIRTUAL_MODE=640x480 is not WIDTHxHEIGHTxBITS"},
      {"FBRT_VIRTUAL_HZ=fast", "fbrt: FBRT_VIRTUAL_HZ=fast is not a refresh rate of 1 to 1000 Hz"},
  };
  for (const Case& c : cases) {
    PtyProcess p({fbrt::test::app("tapp_fb"), "palette"},
                 {"FRAMEBUFFER=" + dir, "XDG_RUNTIME_DIR=" + runtime_dir_, c.setting});
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << c.setting;
    std::vector<std::string> lines;
    std::istringstream in(p.errors());
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line.rfind("fbrt: ", 0), 0u) << c.setting << ": " << line;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << c.setting << ": " << line;
      lines.push_back(line);
    }
    for (const std::string& said : {std::string(c.said), fell_back}) {
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(said, 0) == 0; }),
                1)
          << c.setting << ": " << said << " in\n"
          << p.errors();
    }
    screen_.reset();
    unlink((runtime_dir_ + "/fbrt-fb0").c_str());
    unlink((runtime_dir_ + "/fbrt-fb0.last").c_str());
  }
}

}  // namespace
