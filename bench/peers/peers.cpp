// The peer comparison's driver: checks that every library leaves the same
// pixels for each workload, then times all of them interleaved on one
// pinned core and prints, per workload, fbrt's median time against the best
// peer's, and per presentation fbrt's against a memset of the rows it
// writes and pixman's. FBRT_PEERS_ROUNDS sets the number of rounds (default 15),
// FBRT_BENCH_CPU the core (default the one it starts on), FBRT_PEERS_ONLY a
// word that the workloads to run have in their names.
#include "peers.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "timing.h"

namespace peers {

namespace {

std::string duration(double s) {
  char buf[32];
  if (s >= 1e-3)
    std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.1f us", s * 1e6);
  return buf;
}

// A timed contender: how many draws make one sample, and the samples.
struct Entry {
  explicit Entry(Contender contender) : c(std::move(contender)) {}
  Contender c;
  // Set by calibrate and used by sample, which divides by it, so samples holds seconds per draw
  // and contenders with different repeats compare directly.
  int repeat = 1;
  std::vector<double> samples;
  std::string excluded;  // why it is left out, when its pixels differ
};

// One line of the result table. The first entry is the reference for check and the numerator of
// the printed ratio; target is the highest ratio that still counts as met.
struct Row {
  Row(std::string n, Work w, double t, bool against = false)
      : name(std::move(n)), work(w), target(t), against_class24(against) {}
  std::string name;
  Work work;
  double target;
  bool against_class24 = false;  // fbrt at class 32 against fbrt at class 24
  std::vector<Entry> entries;    // fbrt's first
};

std::vector<Row> rows() {
  std::vector<Row> r = {
      {"480 full-width horizontal lines, 32 bpp (class 24)", Work::hlines32, 1.0},
      {"a page of 80x30 glyphs of the 8x8 font, device 6", Work::glyphs8, 1.0},
      {"the diagonal 0,0-639,479 at class 8", Work::diagonal8, 1.0},
      {"the diagonal 0,0-639,479 at class 24", Work::diagonal32, 1.0},
      {"307,200 intr41 points at class 8", Work::points8, 1.25},
      {"307,200 intr41 points at class 24", Work::points32, 1.25},
      {"8-bit lines: 480 full-width horizontal lines", Work::hlines8, 1.0},
      {"clear of a 640x480 8-bit screen", Work::clear8, 1.0},
      {"picture copy, 256x256 at 8 bits", Work::picture8, 1.0},
      {"the clock's pass at 640x480", Work::clock_pass8, 1.1},
      {"class 32 at opacity 255: 307,200 points", Work::points32, 1.1, true},
      {"class 32 at opacity 255: 480 full-width lines", Work::hlines32, 1.1, true},
      {"class 32 at opacity 255: the diagonal", Work::diagonal32, 1.1, true},
  };
  for (Row& row : r) {
    if (row.against_class24) {
      row.entries.emplace_back(fbrt_opaque32(row.work));
      row.entries.emplace_back(fbrt_contenders(row.work).front());
      continue;
    }
    for (auto* side : {fbrt_contenders, sdl_contenders, allegro_contenders})
      for (Contender& c : side(row.work)) row.entries.emplace_back(std::move(c));
    if (row.work == Work::points8 || row.work == Work::points32 || row.work == Work::clock_pass8)
      row.entries.emplace_back(call_floor(row.work));
  }
  return r;
}

// A presentation: fbrt's converter, the memset it is measured against,
// pixman, and the presenter's whole frame.
struct PresentRow {
  explicit PresentRow(const Presentation& p) : name(name_of(p)) {
    entries.emplace_back(fbrt_presenting(p));
    entries.emplace_back(memset_presenting(p));
    entries.emplace_back(pixman_presenting(p));
    entries.emplace_back(fbrt_presenter_frame(p));
  }
  std::string name;
  std::vector<Entry> entries;  // converter, memset, pixman, presenter's frame
};

// Where two screens of `width` pixels a row first differ, or an empty text.
std::string difference(const Pixels& want, const Pixels& got, int width, int height) {
  if (want.size() != got.size()) return "a screen of another size";
  const std::size_t bytes = want.size() / (std::size_t(width) * height);
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) continue;
    const std::size_t pixel = i / bytes;
    char buf[96];
    std::snprintf(buf, sizeof buf, "pixels differ first at (%zu, %zu)", pixel % w, pixel / w);
    return buf;
  }
  return "";
}

// `e` against `ref` on the same workload; a workload that reads the time may
// fall across a change of second, and is checked again.
void check_against(Entry& ref, Entry& e) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ref.c.prepare();
    ref.c.draw();
    const Pixels want = ref.c.pixels();
    e.c.prepare();
    e.c.draw();
    e.excluded = difference(want, e.c.pixels(), e.c.width, e.c.height);
    if (e.excluded.empty()) break;
  }
}

// Each peer against fbrt on the same workload.
void check(Row& row) {
  if (row.against_class24) return;
  for (std::size_t i = 1; i < row.entries.size(); ++i)
    check_against(row.entries[0], row.entries[i]);
}

// Whole programs on a pseudo-terminal: the time to the byte each writes
// after its first point, and to its end.
struct Run {
  explicit Run(Program program) : p(std::move(program)) {}
  Program p;
  std::vector<double> first_point, whole;
  // Once set, this is never cleared: later runs add no samples and the program is left out of the
  // comparison.
  std::string failed;
};

// Started with posix_spawn on a new session whose controlling terminal is
// the pseudo-terminal: a fork would copy the page tables of this process,
// which holds every workload's screens and frames, and the time of that
// copy grows with them, not with the program.
void run_once(Run& r, const std::string& framebuffer) {
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
    r.failed = "openpty failed";
    return;
  }
  const std::string terminal_path = ptsname(master);
  close(terminal);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, terminal_path.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> env_text = {"FRAMEBUFFER=" + framebuffer};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "FRAMEBUFFER=", 12) != 0) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string path = r.p.path;
  char* argv[] = {path.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    close(master);
    r.failed = "posix_spawn failed";
    return;
  }
  double first = -1;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && first < 0; ++i) {
      if (buf[i] == '!') first = seconds_since(start);
      if (buf[i] == '%') r.failed = "its point did not read back";
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double whole = seconds_since(start);
  close(master);
  const int want = r.p.library == "fbrt" ? 104 : 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != want) r.failed = "it did not end as it should";
  if (first < 0 && r.failed.empty()) r.failed = "it wrote no point";
  if (!r.failed.empty()) return;
  r.first_point.push_back(first);
  r.whole.push_back(whole);
}

void print_row(const std::string& name, double fbrt, const std::string& peer, double best,
               double target) {
  const double ratio = best > 0 ? fbrt / best : 0;
  std::printf("%-52s %10s  %-34s %10s  %5.2f  <= %.2f %s\n", name.c_str(), duration(fbrt).c_str(),
              peer.c_str(), duration(best).c_str(), ratio, target,
              ratio <= target ? "met" : "MISSED");
}

}  // namespace

std::vector<Program> programs() {
  return {{"fbrt", FBRT_PEER_FBRT}, {"SDL2", FBRT_PEER_SDL}, {"Allegro 4", FBRT_PEER_ALLEGRO}};
}

}  // namespace peers

int main() {
  using namespace peers;
  std::printf("pinned to CPU %d\n", pin());
  const char* rounds_setting = std::getenv("FBRT_PEERS_ROUNDS");
  const int rounds = rounds_setting ? std::max(1, std::atoi(rounds_setting)) : 15;
  std::vector<Row> table = rows();
  const char* only = std::getenv("FBRT_PEERS_ONLY");
  if (only && *only)
    std::erase_if(table, [only](const Row& r) { return r.name.find(only) == std::string::npos; });
  std::vector<PresentRow> shown;
  for (const Presentation& p : presentations())
    if (!only || !*only || name_of(p).find(only) != std::string::npos) shown.emplace_back(p);
  for (Row& row : table) check(row);
  for (PresentRow& row : shown)
    for (std::size_t i : {2, 3}) check_against(row.entries[0], row.entries[i]);
  std::vector<Entry*> timed;
  for (Row& row : table)
    for (Entry& e : row.entries)
      if (e.excluded.empty()) timed.push_back(&e);
  for (PresentRow& row : shown)
    for (Entry& e : row.entries)
      if (e.excluded.empty()) timed.push_back(&e);
  for (Entry* e : timed) calibrate(*e);

  std::vector<Run> runs;
  const std::string program_rows = "whole program: start to first point";
  if (!only || !*only || program_rows.find(only) != std::string::npos)
    for (const Program& p : programs()) runs.emplace_back(p);
  const std::string framebuffer = "/tmp/fbrt-peers-programs-" + std::to_string(getpid());
  for (Run& r : runs) run_once(r, framebuffer);  // the first start makes the framebuffer file
  for (Run& r : runs) r.first_point.clear(), r.whole.clear();

  // Every round takes one sample of everything, in an order of its own, so
  // that a change in the machine's load falls on all of them alike.
  std::mt19937 order(12345);
  for (int round = 0; round < rounds; ++round) {
    std::vector<int> jobs(timed.size() + runs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i] = static_cast<int>(i);
    std::shuffle(jobs.begin(), jobs.end(), order);
    for (int j : jobs) {
      if (j < static_cast<int>(timed.size()))
        sample(*timed[j]);
      else
        run_once(runs[j - timed.size()], framebuffer);
    }
  }
  unlink(framebuffer.c_str());

  std::printf("\n%-52s %10s  %-34s %10s  %5s  %s\n", "workload (median of each)", "fbrt",
              "best peer", "", "ratio", "target");
  for (const Row& row : table) {
    const Entry& mine = row.entries[0];
    const Entry* best = nullptr;
    for (std::size_t i = 1; i < row.entries.size(); ++i) {
      const Entry& e = row.entries[i];
      if (!e.excluded.empty() || e.c.library == kCallFloor) continue;
      if (!best || median(e.samples) < median(best->samples)) best = &e;
    }
    if (!best) {
      std::printf("%-52s %10s  no peer left to compare\n", row.name.c_str(),
                  duration(median(mine.samples)).c_str());
      continue;
    }
    print_row(row.name, median(mine.samples), best->c.library + " " + best->c.how,
              median(best->samples), row.target);
    for (const Entry& e : row.entries)
      if (e.c.library == kCallFloor && e.excluded.empty())
        std::printf(
            "    a call that only sets the pen, clips and stores: %s, %.2f x the best peer\n",
            duration(median(e.samples)).c_str(), median(e.samples) / median(best->samples));
  }
  for (int part = 0; part < 2; ++part) {
    const char* name =
        part == 0 ? "whole program: mode 0x101, a point, mode 3, end" : "start to first point";
    const Run* mine = nullptr;
    const Run* best = nullptr;
    for (const Run& r : runs) {
      if (!r.failed.empty()) continue;
      const auto& s = part == 0 ? r.whole : r.first_point;
      if (r.p.library == "fbrt")
        mine = &r;
      else if (!best || median(s) < median(part == 0 ? best->whole : best->first_point))
        best = &r;
    }
    if (!mine || !best) continue;
    print_row(name, median(part == 0 ? mine->whole : mine->first_point),
              best->p.library + " program", median(part == 0 ? best->whole : best->first_point),
              1.0);
  }

  if (!shown.empty())
    std::printf("\n%-40s %10s %10s %7s %10s %7s %10s %7s  %s\n",
                "presentation on 1920x1080 (median)", "fbrt", "memset", "/memset", "pixman",
                "/fbrt", "frame", "/pixman", "targets: <= 2, >= 1, <= 1");
  for (const PresentRow& row : shown) {
    const double mine = median(row.entries[0].samples), floor = median(row.entries[1].samples);
    const Entry& px = row.entries[2];
    const double ratio = mine / floor;
    if (!px.excluded.empty()) {
      std::printf("%-40s %10s %10s %7.2f  pixman left out: %s\n", row.name.c_str(),
                  duration(mine).c_str(), duration(floor).c_str(), ratio, px.excluded.c_str());
      continue;
    }
    const double theirs = median(px.samples);
    const Entry& whole = row.entries[3];
    if (!whole.excluded.empty()) {
      std::printf("%-40s %10s %10s %7.2f %10s %7.2f  the presenter's frame left out: %s\n",
                  row.name.c_str(), duration(mine).c_str(), duration(floor).c_str(), ratio,
                  duration(theirs).c_str(), theirs / mine, whole.excluded.c_str());
      continue;
    }
    const double frame = median(whole.samples);
    std::printf("%-40s %10s %10s %7.2f %10s %7.2f %10s %7.2f  %s\n", row.name.c_str(),
                duration(mine).c_str(), duration(floor).c_str(), ratio, duration(theirs).c_str(),
                theirs / mine, duration(frame).c_str(), frame / theirs,
                ratio <= 2.0 && theirs >= mine && frame <= theirs ? "met" : "MISSED");
  }

  std::printf("\nevery contender (median):\n");
  for (const Row& row : table) {
    std::printf("  %s\n", row.name.c_str());
    for (const Entry& e : row.entries) {
      if (e.excluded.empty())
        std::printf("    %-16s %-34s %10s\n", e.c.library.c_str(), e.c.how.c_str(),
                    duration(median(e.samples)).c_str());
      else
        std::printf("    %-16s %-34s left out: %s\n", e.c.library.c_str(), e.c.how.c_str(),
                    e.excluded.c_str());
    }
  }
  std::printf("  whole programs (to the first point, to the end)\n");
  for (const Run& r : runs) {
    if (r.failed.empty())
      std::printf("    %-16s %10s %10s\n", r.p.library.c_str(),
                  duration(median(r.first_point)).c_str(), duration(median(r.whole)).c_str());
    else
      std::printf("    %-16s left out: %s\n", r.p.library.c_str(), r.failed.c_str());
  }
  return 0;
}
