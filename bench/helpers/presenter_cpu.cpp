// The presenter's processor time while tubeclock shows its face in an
// emulated mode: the clock runs on a pseudo-terminal and a virtual
// framebuffer that plays a KMS fbdev device (FBRT_VIRTUAL_KMS), and the
// presenter thread's own run time (the kernel's per-thread schedstat, in
// nanoseconds) and the whole process's are read at the start and the end
// of a stretch of seconds. Words after DEVICE go to the clock (--paced).
//
//   fbrt_presenter_cpu TUBECLOCK [SECONDS [DEVICE [CLOCK_ARGS...]]]   DEVICE e.g. 1920x1080x16
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "thread_time.h"

namespace {

using namespace std::chrono_literals;

using bench::drain;
using bench::sched;
using bench::Sched;
using bench::thread_named;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: fbrt_presenter_cpu TUBECLOCK [SECONDS [DEVICE [CLOCK_ARGS...]]]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  const char* device = argc > 3 ? argv[3] : "1920x1080x16";
  char* const* clock_args = argc > 4 ? argv + 4 : nullptr;
  std::printf(
      "key  mode        presenter ms/s  wake-ups/s  process ms/s  (over %.0f s on a %s KMS-like "
      "device%s%s)\n",
      seconds, device, clock_args ? ", clock given " : "", clock_args ? argv[4] : "");
  for (char key = '0'; key <= '4'; ++key) {
    const std::string fb = "/tmp/fbrt-presenter-cpu-" + std::to_string(getpid());
    unlink(fb.c_str());
    int master = -1;
    const pid_t pid = bench::start_on_kms(argv[1], fb, device, master, clock_args);
    if (pid < 0) return 1;
    std::this_thread::sleep_for(500ms);
    const std::string choice = std::string(1, key) + "\r";
    if (write(master, choice.data(), choice.size()) != static_cast<ssize_t>(choice.size()))
      return 1;
    std::string task;
    for (int i = 0; i < 100 && task.empty(); ++i) {
      std::this_thread::sleep_for(50ms);
      task = thread_named(pid, "fbrt-present");
    }
    if (task.empty()) {
      std::fprintf(stderr, "no presenter thread in the clock for key %c\n", key);
      kill(pid, SIGKILL);
      return 1;
    }
    // The first frames (all of the face) are not what a second of clock costs.
    std::this_thread::sleep_for(1s);
    const Sched before = sched(task);
    const long long all_before = bench::process_run_ns(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Sched after = sched(task);
    const long long all_after = bench::process_run_ns(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    static const char* modes[] = {"320x200", "640x480", "800x600", "1024x768", "1280x1024"};
    std::printf("%c    %-10s  %8.3f        %6.1f      %8.1f\n", key, modes[key - '0'],
                static_cast<double>(after.run_ns - before.run_ns) / 1e6 / wall,
                static_cast<double>(after.slices - before.slices) / wall,
                static_cast<double>(all_after - all_before) / 1e6 / wall);
    std::fflush(stdout);
    if (write(master, "q", 1) != 1) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    drain(master);
    close(master);
    unlink(fb.c_str());
  }
  return 0;
}
