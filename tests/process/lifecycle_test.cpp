// Every way a process ends, stops and goes on, and what it leaves behind:
// the console as the user had it, a line about a fault, the file device's
// last bytes, the standard descriptors, a hang-up nobody signalled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"
#include "support/pty.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::PtyProcess;

const std::string kShowCursor = "\x1b[?25h";
const std::string kDoblank = "\x1b[9;30]";

class Life : public ::testing::Test {
 protected:
  std::vector<std::string> env(const std::string& fb = "") const {
    return {"FRAMEBUFFER=" + (fb.empty() ? dir_ / "fb" : fb), "XDG_RUNTIME_DIR=" + dir_.path(),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  PtyProcess life(std::vector<std::string> words) const {
    words.insert(words.begin(), fbrt::test::app("tapp_life"));
    return PtyProcess(words, env());
  }
  // Through a shell, for what only a shell sets up (pipes, closed
  // descriptors, limits).
  PtyProcess shell(const std::string& line, const std::string& fb = "") const {
    return PtyProcess({"/bin/bash", "-c", line}, env(fb));
  }
  fbrt::test::TempDir dir_;
};

bool restored(const PtyProcess& p) {
  return fbrt::test::same_settings(p.settings(), p.settings_before());
}

TEST_F(Life, EverySignalThatEndsTheProcessPutsTheConsoleBack) {
  for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGSYS,
                  SIGTRAP, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX}) {
    auto p = life({"hang"});
    ASSERT_TRUE(p.wait_for("R")) << sig;
    p.signal(sig);
    p.wait();
    EXPECT_EQ(p.term_signal(), sig);
    EXPECT_TRUE(restored(p)) << sig;
    EXPECT_NE(p.output().find(kShowCursor + kDoblank), std::string::npos) << sig;
  }
}

// The same signals as what the program does raises them: writing into a
// pipe whose reader has gone, growing a file past its limit, using up the
// processor time it may have or its stack.
TEST_F(Life, SignalsThatTheProgramRaisesPutTheConsoleBack) {
  const std::string app = fbrt::test::app_command("tapp_life");
  const struct {
    std::string line;
    int status;
  } cases[] = {
      {app + " flood | head -c 64 >/dev/null; exit ${PIPESTATUS[0]}", 128 + SIGPIPE},
      {"exec " + app + " filesize '" + dir_ / "big" + "'", -SIGXFSZ},
      {"exec " + app + " cpu", -SIGXCPU},
      {"exec " + app + " recurse", -SIGSEGV},
  };
  for (const auto& c : cases) {
    auto p = shell(c.line);
    p.wait();
    if (c.status < 0) {
      EXPECT_EQ(p.term_signal(), -c.status) << c.line << "\n" << p.errors();
      EXPECT_NE(p.output().find(kShowCursor + kDoblank), std::string::npos) << c.line;
    } else {
      EXPECT_EQ(p.exit_code(), c.status) << c.line << "\n" << p.errors();
    }
    EXPECT_TRUE(restored(p)) << c.line;
  }
}

TEST_F(Life, AFaultAtAnApplicationAddressSaysWhatLiesThere) {
  const bool wide = sizeof(void*) == 8;
  const struct {
    const char* kind;
    const char* address;  // empty: wherever the region lies
    const char* region;
  } cases[] = {
      {"null", "0x00000100", "null zone"},     {"local", "0x00000000", "null zone"},
      {"constant", "", "read-only constants"}, {"guard", wide ? "0x05000000" : "", "heap guard"},
      {"unmapped", "0x80000000", "unmapped"},
  };
  for (const auto& c : cases) {
    // A 32-bit host has no window: there a stray address is not the
    // application's.
    if (!wide && std::string(c.region) == "unmapped") continue;
    auto p = life({"fault", c.kind});
    p.wait();
    EXPECT_EQ(p.term_signal(), SIGSEGV) << c.kind << "\n" << p.errors();
    const std::string line =
        std::string("fbrt: segmentation fault at application address ") + c.address;
    const std::string tail = std::string(" (") + c.region + ")\n";
    const auto at = p.errors().find(line);
    ASSERT_NE(at, std::string::npos) << c.kind << "\n" << p.errors();
    EXPECT_NE(p.errors().find(tail, at), std::string::npos) << c.kind << "\n" << p.errors();
    EXPECT_TRUE(restored(p)) << c.kind;
  }
}

bool still_a_framebuffer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[sizeof fbrt::fbdev::kVirtualMagic] = {};
  in.read(magic, sizeof magic);
  return in && std::memcmp(magic, fbrt::fbdev::kVirtualMagic, sizeof magic) == 0;
}

// With a standard descriptor closed, the library's own files must not take
// its place: what goes to standard input, output or error would land in them.
TEST_F(Life, ClosedStandardDescriptorsLeaveTheFramebufferFileAlone) {
  const std::string app = fbrt::test::app_command("tapp_life");
  const struct {
    std::string line;
    std::string fb;        // FRAMEBUFFER
    std::string drawn_on;  // the file the program draws on
  } cases[] = {
      // Device 3 with nothing attached writes to descriptor 0.
      {"exec " + app + " device3 0<&-", dir_ / "fb", dir_ / "fb"},
      {"exec " + app + " ret 42 1>&-", dir_ / "fb", dir_ / "fb"},
      // Shutdown tells on standard error that the framebuffer named was none.
      {"exec " + app + " ret 42 2>&-", "/dev/null", dir_ / "fbrt-fb0"},
  };
  for (const auto& c : cases) {
    std::remove(c.drawn_on.c_str());
    auto p = shell(c.line, c.fb);
    p.wait();
    EXPECT_TRUE(p.exit_code() == 0 || p.exit_code() == 42) << c.line << "\n" << p.errors();
    EXPECT_TRUE(still_a_framebuffer(c.drawn_on)) << c.line;
  }
}

TEST_F(Life, TooLittleAddressSpaceSaysHowMuchIsNeeded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need more address space than any such limit allows";
#endif
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "the limit would bind the emulator";
  if (sizeof(void*) != 8) GTEST_SKIP() << "a 32-bit window fits in such a limit";
  auto p = shell("ulimit -v 8000000; exec " + fbrt::test::app_command("tapp_life") + " ret 0");
  p.wait();
  EXPECT_NE(p.errors().find("fbrt: cannot reserve application memory"), std::string::npos)
      << p.errors();
  EXPECT_NE(p.errors().find("it needs 8388608 KiB of address space"), std::string::npos)
      << p.errors();
  EXPECT_NE(p.errors().find("`ulimit -v` limits the process to 8000000 KiB"), std::string::npos)
      << p.errors();
}

}  // namespace
