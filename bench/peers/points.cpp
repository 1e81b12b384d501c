// Single points over several processes. A loop that reads its drawing
// state again after every pixel store (every point operation does: intr41,
// SDL's putpixel, Allegro's) runs in a given process at one of two speeds
// about three times apart, for the whole life of the process, whichever
// the binary. So each process here times fbrt's intr41 loops and SDL's
// putpixel inlined into the same loops, and the clock's pass both ways,
// interleaved; the driver runs such processes in turn on a device that
// grants the mode (the direct path) and on an emulated screen, tells each
// process's speed for each contender, and compares the two sides in the
// processes where both ran at their fast speed.
//
//   fbrt_points              12 processes a path, 15 rounds each
//   FBRT_POINTS_PROCESSES=N  processes a path
//   FBRT_PEERS_ROUNDS=N      rounds a process
//   FBRT_BENCH_CPU=N         the core every process is pinned to (default:
//                            the one the driver starts on)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "peers.h"
#include "timing.h"

namespace peers {

namespace {

// The three workloads, each fbrt's against SDL's.
struct Workload {
  const char* key;
  const char* name;
  Work work;
  double target;  // fbrt / SDL at both sides' fast speed
};
constexpr Workload kWorkloads[] = {
    {"points8", "307,200 points, class 8", Work::points8, 1.25},
    {"points24", "307,200 points, class 24", Work::points32, 1.25},
    {"clock", "the clock's pass", Work::clock_pass8, 1.1},
};

// ---- One process: every contender timed, its median printed.

struct Timed {
  std::string key;
  Contender c;
  int repeat = 1;
  std::vector<double> samples;
};

// SDL's putpixel on a surface (not its renderer).
Contender sdl_putpixel(Work w) {
  for (Contender& c : sdl_contenders(w))
    if (c.how == "putpixel") return c;
  std::fprintf(stderr, "no SDL putpixel for a workload\n");
  std::exit(2);
}

int one_process(int rounds) {
  std::vector<Timed> timed;
  for (const Workload& w : kWorkloads) {
    timed.push_back({std::string(w.key) + " fbrt", fbrt_contenders(w.work).front(), 1, {}});
    timed.push_back({std::string(w.key) + " sdl", sdl_putpixel(w.work), 1, {}});
  }
  // The same pixels from both sides, or nothing is timed. The clock's pass
  // reads the time and may fall across a change of second: tried again.
  for (std::size_t i = 0; i < timed.size(); i += 2) {
    bool same = false;
    for (int attempt = 0; attempt < 3 && !same; ++attempt) {
      timed[i].c.prepare();
      timed[i].c.draw();
      const Pixels want = timed[i].c.pixels();
      timed[i + 1].c.prepare();
      timed[i + 1].c.draw();
      same = timed[i + 1].c.pixels() == want;
    }
    if (!same) {
      std::printf("differ %s\n", timed[i].key.c_str());
      return 1;
    }
  }
  std::printf("emulated %d\n", fbrt::display::screen_emulated() ? 1 : 0);
  for (Timed& t : timed) calibrate(t);
  // Each round samples everything in an order of its own.
  std::mt19937 order(static_cast<unsigned>(getpid()));
  for (int r = 0; r < rounds; ++r) {
    std::vector<Timed*> jobs;
    for (Timed& t : timed) jobs.push_back(&t);
    std::shuffle(jobs.begin(), jobs.end(), order);
    for (Timed* t : jobs) sample(*t);
  }
  for (const Timed& t : timed) std::printf("median %s %.9f\n", t.key.c_str(), median(t.samples));
  return 0;
}

// ---- The driver.

enum class Path { direct, emulated };

struct Process {
  Path path;
  bool emulated = false;  // what the process found
  std::map<std::string, double> median;
  std::string failed;
};

// Runs this program again as one process of the path and reads its lines.
Process run_process(Path path, const std::string& self) {
  Process p{path, false, {}, {}};
  int out[2];
  if (pipe(out) != 0) {
    p.failed = "no pipe";
    return p;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("FBRT_POINTS_PROCESS", "1", 1);
    if (path == Path::emulated)
      setenv("FBRT_VIRTUAL_KMS", "1", 1);
    else
      unsetenv("FBRT_VIRTUAL_KMS");
    execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what, key, side;
    words >> what;
    if (what == "emulated") {
      int e = 0;
      words >> e;
      p.emulated = e != 0;
    } else if (what == "median") {
      double s = 0;
      words >> key >> side >> s;
      p.median[key + " " + side] = s;
    } else if (what == "differ") {
      p.failed = "the two sides drew different pixels";
    }
  }
  if (p.failed.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
    p.failed = "it did not end as it should";
  if (p.failed.empty() && p.emulated != (path == Path::emulated))
    p.failed = path == Path::emulated ? "the screen was not emulated" : "the screen was emulated";
  return p;
}

// A process ran a contender at its fast speed when its median is within
// 1.6 times the fastest process's: the two speeds are about 3 apart.
constexpr double kFastWithin = 1.6;

std::string us(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%7.1f", s * 1e6);
  return b;
}

void report(const char* title, const std::vector<Process>& runs) {
  std::printf("\n%s\n", title);
  std::vector<const Process*> good;
  for (const Process& p : runs) {
    if (p.failed.empty())
      good.push_back(&p);
    else
      std::printf("  a process left out: %s\n", p.failed.c_str());
  }
  if (good.empty()) return;
  std::map<std::string, double> fastest;
  for (const Process* p : good)
    for (const auto& [key, s] : p->median)
      if (!fastest.count(key) || s < fastest[key]) fastest[key] = s;
  const auto fast = [&](const Process* p, const std::string& key) {
    return p->median.at(key) <= kFastWithin * fastest.at(key);
  };
  std::printf("  %-8s", "process");
  for (const Workload& w : kWorkloads) std::printf(" | %-30s", w.name);
  std::printf("\n  %-8s", "");
  for (std::size_t i = 0; i < std::size(kWorkloads); ++i)
    std::printf(" | %9s %9s %6s   ", "fbrt us", "SDL us", "ratio");
  std::printf("\n");
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Process* p = good[n];
    std::printf("  %-8zu", n + 1);
    for (const Workload& w : kWorkloads) {
      const std::string f = std::string(w.key) + " fbrt", s = std::string(w.key) + " sdl";
      std::printf(" | %s %c %s %c %6.2f   ", us(p->median.at(f)).c_str(), fast(p, f) ? 'F' : 'S',
                  us(p->median.at(s)).c_str(), fast(p, s) ? 'F' : 'S',
                  p->median.at(f) / p->median.at(s));
    }
    std::printf("\n");
  }
  std::printf("  F: the process ran that side at its fast speed, S: at its slow one\n");
  for (const Workload& w : kWorkloads) {
    const std::string f = std::string(w.key) + " fbrt", s = std::string(w.key) + " sdl";
    std::vector<double> ratios, fbrt_fast, sdl_fast;
    for (const Process* p : good) {
      if (fast(p, f)) fbrt_fast.push_back(p->median.at(f));
      if (fast(p, s)) sdl_fast.push_back(p->median.at(s));
      if (fast(p, f) && fast(p, s)) ratios.push_back(p->median.at(f) / p->median.at(s));
    }
    if (ratios.empty()) {
      std::printf("  %-28s no process ran both sides fast\n", w.name);
      continue;
    }
    const double r = median(ratios);
    std::printf("  %-28s both fast in %zu of %zu: fbrt %s us, SDL %s us, ratio %.2f  <= %.2f %s\n",
                w.name, ratios.size(), good.size(), us(median(fbrt_fast)).c_str(),
                us(median(sdl_fast)).c_str(), r, w.target, r <= w.target ? "met" : "MISSED");
  }
}

int setting(const char* name, int fallback) {
  const char* s = std::getenv(name);
  return s && *s ? std::max(1, std::atoi(s)) : fallback;
}

}  // namespace

}  // namespace peers

int main() {
  using namespace peers;
  const int rounds = setting("FBRT_PEERS_ROUNDS", 15);
  if (std::getenv("FBRT_POINTS_PROCESS")) return one_process(rounds);
  pin();  // the children inherit it
  const int processes = setting("FBRT_POINTS_PROCESSES", 12);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  std::vector<Process> direct, emulated;
  // The paths in turn, so that a change in the machine's load falls on both.
  for (int i = 0; i < processes; ++i) {
    direct.push_back(run_process(Path::direct, self));
    emulated.push_back(run_process(Path::emulated, self));
  }
  std::printf(
      "Single points, fbrt's intr41 against SDL2's putpixel inlined into the same loop, "
      "%d processes a path, medians of %d rounds each, on one pinned core\n",
      processes, rounds);
  report("direct path (a device that grants the mode: the peer table's path)", direct);
  report("emulated screen (the picture presented from the rows drawing records)", emulated);
  return 0;
}
