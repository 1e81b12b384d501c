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

#include "support/files.h"
#include "support/pty.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::PtyProcess;

class Life : public ::testing::Test {
 protected:
  std::vector<std::string> env(const std::string& fb = "") const {
    return {"FRAMEBUFFER=" + (fb.empty() ? dir_ / "fb" : fb), "XDG_RUNTIME_DIR=" + dir_.path(),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  // Through a shell, for what only a shell sets up (pipes, closed
  // descriptors, limits).
  PtyProcess shell(const std::string& line, const std::string& fb = "") const {
    return PtyProcess({"/bin/bash", "-c", line}, env(fb));
  }
  fbrt::test::TempDir dir_;
};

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
