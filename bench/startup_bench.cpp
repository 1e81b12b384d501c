// tubeclock from its start to a complete menu on the terminal, on a virtual
// framebuffer, against /bin/true started the same way and timed to its exit.
// Both run on a fresh pseudo-terminal, so each pays the same fork, exec and
// terminal set-up; the difference is what the program's own start-up costs.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The menu ends with its second border line and an empty line; the terminal
// may turn each line feed into CR LF on the way.
constexpr std::string_view kBorder = "::::::::::::::::::::::::::::";

bool menu_complete(const std::string& out) {
  const std::size_t first = out.find(kBorder);
  if (first == std::string::npos) return false;
  const std::size_t second = out.find(kBorder, first + kBorder.size());
  if (second == std::string::npos) return false;
  std::size_t line_ends = 0;
  for (std::size_t i = second + kBorder.size(); i < out.size(); ++i) line_ends += out[i] == '\n';
  return line_ends >= 2;
}

// A virtual framebuffer file of this benchmark run: made by the first start,
// then kept, as a device stays from one program to the next, and removed at
// exit (the name is never destroyed, so the removal can still read it).
const std::string& framebuffer_path() {
  static const std::string& path = *[] {
    auto* p = new std::string("/tmp/fbrt-bench-fb-" + std::to_string(getpid()));
    std::atexit([] { unlink(framebuffer_path().c_str()); });
    return p;
  }();
  return path;
}

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child spawn(const char* program, const char* argument = nullptr) {
  // Named before the fork: the child must use the parent's file.
  const char* framebuffer = framebuffer_path().c_str();
  Child c;
  c.pid = forkpty(&c.master, nullptr, nullptr, nullptr);
  if (c.pid < 0) throw std::runtime_error("forkpty failed");
  if (c.pid == 0) {
    setenv("FRAMEBUFFER", framebuffer, 1);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Reads the terminal until the menu is complete (`menu`) or until the other
// side is closed. False when the output ends without the menu.
enum class Until { menu, closed };
bool read_until(int master, Until until) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return until == Until::closed;
    out.append(buf, static_cast<std::size_t>(n));
    if (until == Until::menu && menu_complete(out)) return true;
  }
}

void finish(Child& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.master);
}

// The program built with the benchmarks, or another build of it named by
// $FBRT_BENCH_TUBECLOCK (to compare two builds in one run).
const char* tubeclock() {
  const char* other = std::getenv("FBRT_BENCH_TUBECLOCK");
  return other && *other ? other : FBRT_TUBECLOCK;
}

void tubeclock_to_menu(benchmark::State& state) {
  const char* program = tubeclock();
  for (auto _ : state) {
    const auto start = Clock::now();
    Child c = spawn(program);
    const bool menu = read_until(c.master, Until::menu);
    const auto stop = Clock::now();
    if (!menu) {
      state.SkipWithError("no menu from tubeclock");
      kill(c.pid, SIGKILL);
      finish(c);
      break;
    }
    // A key typed now could come before the program throws away what was
    // typed ahead; a termination request ends it with the terminal put back.
    kill(c.pid, SIGTERM);
    read_until(c.master, Until::closed);
    finish(c);
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}
BENCHMARK(tubeclock_to_menu)->UseManualTime()->Unit(benchmark::kMicrosecond);

void tubeclock_to_menu_baseline(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    Child c = spawn("/bin/true");
    read_until(c.master, Until::closed);
    const auto stop = Clock::now();
    finish(c);
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}
BENCHMARK(tubeclock_to_menu_baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the clock writes before it waits for a key: blanking off, the form
// feed's clearing, then the menu; 592 bytes, each one write request.
std::string menu_bytes() {
  const std::string indent(22, ' ');
  const std::string blank = "::" + std::string(24, ' ') + "::";
  const char* const middle[] = {"::  Select display mode   ::", "::      0:  320x200       ::",
                                "::      1:  640x480       ::", "::      2:  800x600       ::",
                                "::      3: 1024x768       ::", "::      4: 1280x1024      ::"};
  std::string text = "\x1b[9;0]\x1b[2J\x1b[1;1H\r\n";
  const auto line = [&](const std::string& part) { text += indent + part + "\r\n"; };
  line(std::string(kBorder));
  line(blank);
  line(middle[0]);
  line(blank);
  for (int i = 1; i <= 5; ++i) line(middle[i]);
  line(blank);
  line(std::string(kBorder));
  return text + "\r\n";
}

// The part of the clock's start-up that the one-byte writes alone cost: the
// same bytes written the same way by a program that does nothing else.
void menu_writes_alone(benchmark::State& state) {
  const std::string text = menu_bytes();
  for (auto _ : state) {
    const auto start = Clock::now();
    Child c = spawn(FBRT_BYTE_WRITER, text.c_str());
    const bool menu = read_until(c.master, Until::menu);
    const auto stop = Clock::now();
    read_until(c.master, Until::closed);
    finish(c);
    if (!menu) {
      state.SkipWithError("no menu from the byte writer");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}
BENCHMARK(menu_writes_alone)->UseManualTime()->Unit(benchmark::kMicrosecond);

void menu_writes_alone_baseline(benchmark::State& state) { tubeclock_to_menu_baseline(state); }
BENCHMARK(menu_writes_alone_baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
