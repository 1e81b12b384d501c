// The display's pace, from outside the program (bench/frames/program.cpp):
//
// - "draw a point, intr98" in mode 0x101, on a plain virtual framebuffer
//   (the mode granted exactly, drawn straight into the file) and on one
//   that plays a KMS fbdev device of 1920x1080 at 32 bits (the mode
//   emulated): passes a second, the presenter thread's processor time and
//   the whole program's;
// - a program that changes a block of its picture every sixtieth of a
//   second without intr98, on the KMS-like device: how many of its changes
//   the display showed, read from the device's pixels every 200 us.
//
//   fbrt_frames PROGRAM [SECONDS]
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "../helpers/thread_time.h"
#include "platform/framebuffer_virtual.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Run {
  pid_t pid = -1;
  int master = -1;
  std::string fb;
};

// Starts the program with FBRT_FRAMES_TASK=task on a fresh virtual
// framebuffer of `device`, KMS-like when `kms`; waits for its 'R'.
Run start(const char* program, const char* task, double seconds, const char* device, bool kms) {
  Run r;
  r.fb = "/tmp/fbrt-frames-" + std::to_string(getpid());
  unlink(r.fb.c_str());
  r.pid = forkpty(&r.master, nullptr, nullptr, nullptr);
  if (r.pid == 0) {
    setenv("FRAMEBUFFER", r.fb.c_str(), 1);
    if (kms) setenv("FBRT_VIRTUAL_KMS", "1", 1);
    setenv("FBRT_VIRTUAL_MODE", device, 1);
    setenv("FBRT_FRAMES_TASK", task, 1);
    setenv("FBRT_FRAMES_SECONDS", std::to_string(seconds).c_str(), 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  char c = 0;
  while (read(r.master, &c, 1) == 1 && c != 'R') {
  }
  return r;
}

// The number after `word` in what the program wrote at its end.
long finish(Run& r, const char* word) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(r.master, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  waitpid(r.pid, nullptr, 0);
  close(r.master);
  unlink(r.fb.c_str());
  const std::size_t at = out.rfind(word);
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + std::strlen(word));
}

void pace(const char* program, double seconds, bool kms) {
  Run r = start(program, "pace", seconds, kms ? "1920x1080x32" : "1280x720x32", kms);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 0.2));
  const std::string task = bench::thread_named(r.pid, "fbrt-present");
  const bench::Sched p0 = task.empty() ? bench::Sched{} : bench::sched(task);
  const long long all0 = bench::process_run_ns(r.pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds * 0.6));
  const bench::Sched p1 = task.empty() ? bench::Sched{} : bench::sched(task);
  const long long all1 = bench::process_run_ns(r.pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const long passes = finish(r, "passes");
  std::printf("%-34s %12.1f",
              kms ? "KMS-like 1920x1080x32 (emulated)" : "plain 1280x720x32 (direct)",
              static_cast<double>(passes) / seconds);
  if (task.empty())
    std::printf("      (none)");
  else
    std::printf("  %10.3f", static_cast<double>(p1.run_ns - p0.run_ns) / 1e6 / wall);
  std::printf("  %10.3f\n", static_cast<double>(all1 - all0) / 1e6 / wall);
}

void sixty(const char* program, double seconds) {
  Run r = start(program, "sixty", seconds, "1920x1080x32", true);
  const int fd = open(r.fb.c_str(), O_RDONLY);
  const std::size_t bytes =
      std::size_t{fbrt::fbdev::kVirtualHeaderBytes} + std::size_t{1920} * 1080 * 4;
  void* map = fd < 0 ? MAP_FAILED : mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    std::printf("cannot map the framebuffer file\n");
    kill(r.pid, SIGKILL);
    finish(r, "changes");
    return;
  }
  // Mode 0x111 lands at twice its size from (320, 60); the block is at
  // (300..315, 200..215), its middle on the device at (320 + 616, 60 + 416).
  const std::uint8_t* pixel = static_cast<const std::uint8_t*>(map) +
                              fbrt::fbdev::kVirtualHeaderBytes +
                              (std::size_t{60 + 416} * 1920 + 320 + 616) * 4;
  std::set<std::uint32_t> seen;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds + 1);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(200us);
    std::uint32_t v;
    std::memcpy(&v, pixel, 4);
    if ((v & 0xFFFFFFu) != 0) seen.insert(v & 0xFFFFFFu);
    int status = 0;
    if (waitpid(r.pid, &status, WNOHANG) == r.pid) break;
  }
  const long changes = finish(r, "changes");
  munmap(map, bytes);
  close(fd);
  std::printf(
      "changes drawn %ld, shown %zu (%.1f of 60 a second)\n", changes, seen.size(),
      changes > 0 ? 60.0 * static_cast<double>(seen.size()) / static_cast<double>(changes) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fbrt_frames PROGRAM [SECONDS]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 5;
  std::printf("\"draw a point, intr98\", mode 0x101   passes/s  presenter ms/s  process ms/s\n");
  pace(argv[1], seconds, false);
  pace(argv[1], seconds, true);
  std::printf("\na change every 1/60 s without intr98, mode 0x111 on KMS-like 1920x1080x32:\n");
  sixty(argv[1], seconds);
  return 0;
}
