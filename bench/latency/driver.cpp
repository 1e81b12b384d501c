// How long a change drawn into a still emulated screen takes to reach the
// display. The latency program runs in mode 0x101 on a pseudo-terminal and a
// virtual framebuffer that plays a KMS fbdev device of 1920x1080 at 32 bits
// (FBRT_VIRTUAL_KMS), where the picture is presented at twice its size; this
// driver maps the same file and watches the device's pixels. For each change
// it waits a while (the picture goes still), reads the watched device pixel,
// types the key that draws the change and times until the pixel differs. The
// time includes the key's way through the terminal (tens of microseconds).
// Before the changes it reads the presenter thread's processor time and
// wake-ups over a stretch with nothing drawn.
//
//   fbrt_latency PROGRAM [ROUNDS [STILL_SECONDS]]
//
// With FBRT_LATENCY_OWN_SIGSEGV=1 in its environment the program puts a
// SIGSEGV disposition of its own in the library's place, which leaves the
// library without the write protection of a still page.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../helpers/thread_time.h"
#include "platform/framebuffer_virtual.h"
#include "spots.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using latency::Kind;

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr std::uint32_t kDisplayW = 1920, kDisplayH = 1080;

using bench::sched;
using bench::Sched;

std::string presenter_task(pid_t pid) { return bench::thread_named(pid, "fbrt-present"); }

// Reads the terminal until `want` arrives, for at most `limit`.
bool await_byte(int master, char want, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  char c = 0;
  while (Clock::now() < end) {
    const ssize_t n = read(master, &c, 1);
    if (n == 1 && c == want) return true;
    if (n <= 0) std::this_thread::sleep_for(1ms);
  }
  return false;
}

struct Display {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t line = 0;
  std::uint32_t factor = 1, left = 0, top = 0;

  // The device pixel that shows source pixel (x, y), at the centre of its
  // block.
  std::uint32_t at(latency::Spot s) const {
    const std::uint32_t x = left + s.x * factor + factor / 2;
    const std::uint32_t y = top + s.y * factor + factor / 2;
    std::uint32_t v;
    std::memcpy(&v, pixels + std::size_t{y} * line + std::size_t{x} * 4, 4);
    return v & 0xFFFFFFu;
  }
};

struct Result {
  std::vector<double> ms;
  int missed = 0;
};

// The presenter thread `task` over `seconds` of a picture left alone.
struct StillCost {
  double wall_s = 0, ms_per_s = 0, wakeups_per_s = 0;
};
StillCost still_cost(const std::string& task, double seconds) {
  const Sched s0 = sched(task);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Sched s1 = sched(task);
  StillCost c;
  c.wall_s = std::chrono::duration<double>(Clock::now() - t0).count();
  c.ms_per_s = static_cast<double>(s1.run_ns - s0.run_ns) / 1e6 / c.wall_s;
  c.wakeups_per_s = static_cast<double>(s1.slices - s0.slices) / c.wall_s;
  return c;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fbrt_latency PROGRAM [ROUNDS [STILL_SECONDS]]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 30;
  const double still_s = argc > 3 ? std::atof(argv[3]) : 5;
  const std::string fb = "/tmp/fbrt-latency-" + std::to_string(getpid());
  unlink(fb.c_str());
  int master = -1;
  const pid_t pid = bench::start_on_kms(argv[1], fb, "1920x1080x32", master);
  if (pid < 0) return 1;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  const auto fail = [&](const char* why) {
    std::fprintf(stderr, "fbrt_latency: %s\n", why);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(fb.c_str());
    return 1;
  };
  if (!await_byte(master, 'R', 10s)) return fail("the program did not start its mode");

  // The file's memory as its header gives it. A KMS-like device keeps its
  // geometry, so the file never grows while it is watched.
  const int fd = open(fb.c_str(), O_RDONLY);
  fbrt::fbdev::VirtualHeader h;
  if (fd < 0 || pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h))
    return fail("cannot read the framebuffer file");
  const std::size_t bytes = static_cast<std::size_t>(fbrt::fbdev::file_bytes(h));
  void* map = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return fail("cannot map the framebuffer file");
  if (h.var.xres != kDisplayW || h.var.yres != kDisplayH || h.var.bits_per_pixel != 32)
    return fail("the framebuffer file is not the 1920x1080x32 device asked for");
  Display d;
  d.pixels = static_cast<const std::uint8_t*>(map) + fbrt::fbdev::kVirtualHeaderBytes +
             std::size_t{h.var.yoffset} * h.line_length;
  d.line = h.line_length;
  d.factor = std::min(kDisplayW / kWidth, kDisplayH / kHeight);
  d.left = (kDisplayW - kWidth * d.factor) / 2;
  d.top = (kDisplayH - kHeight * d.factor) / 2;

  // A still picture: nothing drawn since the mode's first frames.
  const std::string task = presenter_task(pid);
  if (task.empty()) return fail("no presenter thread: the mode was not emulated");
  std::this_thread::sleep_for(1s);
  const StillCost still = still_cost(task, still_s);
  std::printf("still picture over %.1f s: presenter %.3f ms/s, %.1f wake-ups/s\n", still.wall_s,
              still.ms_per_s, still.wakeups_per_s);

  struct Change {
    Kind kind;
    bool after_hidden;  // 50 ms after a point on the page not shown
    const char* name;
  };
  const Change changes[] = {
      {Kind::point, false, "one point (intr41)"},
      {Kind::erase, false, "erasing that point"},
      {Kind::row, false, "a one-row rule (intr42)"},
      {Kind::block, false, "an 8-row block"},
      {Kind::glyph, false, "a glyph of the 8x16 font"},
      {Kind::point, true, "a point after one on page 1"},
      {Kind::stored, false, "a byte stored through fbrt::ptr"},
  };
  constexpr int kChanges = sizeof changes / sizeof changes[0];
  Result results[kChanges];
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_ms(150, 400);
  int index[128] = {};
  int erased = 0;  // the point the erasure takes away
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < kChanges; ++k) {
      const Kind kind = changes[k].kind;
      const int i = kind == Kind::erase ? erased : index[static_cast<int>(kind)]++;
      if (kind == Kind::point && !changes[k].after_hidden) erased = i;
      const latency::Spot w = latency::watched(kind, latency::spot(kind, i));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
      if (changes[k].after_hidden) {
        const char hidden = static_cast<char>(Kind::hidden);
        ++index[static_cast<int>(Kind::hidden)];
        if (write(master, &hidden, 1) != 1) return fail("cannot type");
        std::this_thread::sleep_for(50ms);
      }
      const std::uint32_t before = d.at(w);
      const char key = static_cast<char>(kind);
      const auto start = Clock::now();
      if (write(master, &key, 1) != 1) return fail("cannot type");
      bool seen = false;
      while (Clock::now() - start < 3s) {
        const std::uint32_t now = d.at(w);
        if (kind == Kind::erase ? now == 0 : now != before) {
          seen = true;
          break;
        }
        std::this_thread::sleep_for(50us);
      }
      bench::drain(master);
      if (!seen) {
        ++results[k].missed;
        continue;
      }
      results[k].ms.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  // The last change was a store through fbrt::ptr: 2 s after it the
  // presenter is back to a still picture's cost.
  std::this_thread::sleep_for(2s);
  const StillCost after = still_cost(task, still_s);
  if (write(master, "q", 1) != 1) return fail("cannot type");
  int status = 0;
  waitpid(pid, &status, 0);
  munmap(map, bytes);
  close(fd);
  unlink(fb.c_str());

  std::printf(
      "2 s after the last store through fbrt::ptr, over %.1f s: presenter %.3f ms/s, %.1f "
      "wake-ups/s\n",
      after.wall_s, after.ms_per_s, after.wakeups_per_s);
  std::printf(
      "change drawn into a still picture     median ms  worst ms  (of %d; a frame is "
      "16.7 ms)\n",
      rounds);
  for (int k = 0; k < kChanges; ++k) {
    const Result& res = results[k];
    const double worst = res.ms.empty() ? 0 : *std::max_element(res.ms.begin(), res.ms.end());
    std::printf("%-36s  %9.1f  %8.1f", changes[k].name, median(res.ms), worst);
    if (res.missed) std::printf("  (%d not shown within 3 s)", res.missed);
    std::printf("\n");
  }
  return 0;
}
