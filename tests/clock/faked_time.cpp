#include "faked_time.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace clocktest {

namespace {
constexpr const char* kMarker = "FBRT_CLOCK_FAKED_TIME";
}

bool time_can_be_faked() {
#ifdef FBRT_CROSS_BUILD
  return false;
#else
  return true;
#endif
}

bool in_faked_time() { return std::getenv(kMarker) != nullptr; }

int rerun_in_faked_time(const char* when, const char* tz) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // Resolved here: in the child /proc/self/exe would be faketime itself.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv(kMarker, "1", 1);
    setenv("TZ", tz, 1);
    // libfaketime is preloaded ahead of the sanitizer runtime.
    std::string asan = "verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    std::vector<const char*> argv{"faketime", "-f", when, self, filter.c_str(), nullptr};
    execvp("faketime", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace clocktest
