// Soak run: tubeclock in one mode for FBRT_SOAK_SECONDS (60 by default) on a
// virtual framebuffer. The numerals keep changing, the process's memory and
// descriptors stay as they were once it was drawing, and a key ends it with
// 104. Built in the sanitizer build only, where leaks and stray accesses
// would also end it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::PtyProcess;

int soak_seconds() {
  const char* s = std::getenv("FBRT_SOAK_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 60;
}

long rss_kib(pid_t pid) {
  std::istringstream status(fbrt::test::proc_file(pid, "status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int descriptors(pid_t pid) {
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!d) return -1;
  int n = 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

struct SoakMode {
  const char* key;
  const char* name;
};

void PrintTo(const SoakMode& m, std::ostream* os) { *os << m.name; }

class Soak : public ::testing::TestWithParam<SoakMode> {};

TEST_P(Soak, ClockKeepsTickingWithoutGrowing) {
  const fbrt::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string file = dir / (std::string(GetParam().name) + ".fb");
  PtyProcess p({fbrt::test::built("app/clock/tubeclock")},
               {"FRAMEBUFFER=" + file, "TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0"});
  ASSERT_TRUE(p.wait_for("1280x1024")) << p.output();
  ASSERT_TRUE(p.wait_reading());
  p.type(std::string(GetParam().key) + "\r");

  // Pumping the terminal keeps the clock's writes from blocking it.
  const auto pump = [&] { p.drain(20ms); };
  // Warm-up: the mode is set, the face drawn and its seconds have turned
  // once; from here on nothing may grow.
  std::vector<std::uint8_t> last;
  ASSERT_TRUE(fbrt::test::eventually(
      [&] { return fbrt::test::drawn_on(last = fbrt::test::first_page(file)); }, 30s, pump))
      << "the face was never drawn";
  const std::vector<std::uint8_t> drawn = last;
  ASSERT_TRUE(fbrt::test::eventually([&] { return (last = fbrt::test::first_page(file)) != drawn; },
                                     30s, pump))
      << "the face never changed";
  const long rss0 = rss_kib(p.pid());
  const int fds0 = descriptors(p.pid());
  ASSERT_GT(rss0, 0);
  ASSERT_GT(fds0, 0);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(soak_seconds());
  long rss = rss0;
  while (std::chrono::steady_clock::now() < end) {
    // The seconds numeral changes every second: within 2.5 s the screen
    // must have changed.
    std::vector<std::uint8_t> now;
    const bool changed = fbrt::test::eventually(
        [&] { return (now = fbrt::test::first_page(file)) != last; }, 2500ms, pump);
    ASSERT_FALSE(now.empty()) << "the screen cannot be read";
    EXPECT_TRUE(changed) << "the screen stood still";
    last = std::move(now);
    rss = rss_kib(p.pid());
    EXPECT_EQ(descriptors(p.pid()), fds0) << "descriptors grew";
  }
  std::printf("%s: resident %ld KiB after drawing, %ld KiB at the end; %d descriptors\n",
              GetParam().name, rss0, rss, fds0);
  // A little slack for pages touched late (the sanitizer's own bookkeeping).
  EXPECT_LE(rss, rss0 + 4096) << "resident memory grew from " << rss0 << " KiB";

  p.type("k");
  p.wait(30s);
  EXPECT_EQ(p.exit_code(), 104) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

INSTANTIATE_TEST_SUITE_P(Modes, Soak,
                         ::testing::Values(SoakMode{"0", "320x200"}, SoakMode{"4", "1280x1024"}),
                         [](const auto& info) { return std::string("Mode") + info.param.name; });

}  // namespace
