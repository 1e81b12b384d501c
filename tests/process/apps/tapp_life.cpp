// Test application for the ways a process can end, stop and go on. The first
// command-line word names the scenario, the words after it its values:
//   ret N          returns N
//   hang           writes R, then waits for signals, saying "woke" on
//                  standard error after each one it handled
//   stops          the same with the cursor hidden, saying "stop" and
//                  "continue" from its stop and continue steps
//   flood          writes to the terminal device for ever
//   filesize FILE  writes 4096 bytes to FILE with a file size limit of 1024
//   cpu            spins with a processor time limit of one second
//   recurse        recurses until the stack runs out
//   fault KIND     touches a wrong address: null, constant, guard, unmapped,
//                  local (a constant declared inside a function)
//   unclosed FILE  writes "hello" to FILE through device 3, buffered, and
//                  ends without closing the device
//   device3        writes "hello" to device 3 with nothing attached
//   hupkey         with hang-ups ignored, writes R and waits for a key
//   hupread        the same, reading a key
#include <fbrt/intrinsics.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "command_line.h"

namespace {

void say(const char* s) {
  const ssize_t n = write(2, s, std::strlen(s));
  (void)n;
}

void wait_for_signals() {
  intr8(0, 'R');
  for (;;) {
    pause();
    say("woke\n");
  }
}

// The next word as a zero-terminated text in the heap.
fbrt::Addr name() {
  const std::string w = testapp::word();
  const fbrt::Addr a = intr3(static_cast<fbrt_i32>(w.size() + 1));
  std::memcpy(fbrt::ptr(a), w.c_str(), w.size() + 1);
  return a;
}

void limit(int resource, rlim_t value) {
  struct rlimit r {};
  getrlimit(resource, &r);
  r.rlim_cur = value;
  setrlimit(resource, &r);
}

// Deeper for ever, as long as a limit it never reaches says so.
int depth(int n, int limit) {
  volatile char frame[256];
  frame[n & 255] = static_cast<char>(n);
  return n == limit ? 0 : depth(n + 1, limit) + frame[0];
}

const char kWord[] = "constant";
const fbrt::Constant word_constant(kWord, sizeof kWord);

fbrt_i32 fault(const std::string& kind) {
  if (kind == "null") intr100(0x100, intr3(64), 64);
  if (kind == "constant") fbrt::poke8(word_constant.addr(), 'C');
  if (kind == "guard") fbrt::poke32(intr20() + static_cast<fbrt::Addr>(intr18()), 1);
  if (kind == "unmapped") return fbrt::peek32(0x80000000u);
  if (kind == "local") {
    // Constants are placed before progrm runs; one made afterwards has none.
    static const char late[] = "late";
    static const fbrt::Constant late_constant(late, sizeof late);
    intr255(0, late_constant.addr());
  }
  return 1;
}

}  // namespace

extern "C" std::int32_t progrm() {
  fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "ret") return std::stoi(testapp::word());
  if (w == "hang") wait_for_signals();
  if (w == "stops") {
    intr88(0);
    wait_for_signals();
  }
  if (w == "flood") {
    for (;;) intr8(0, 'x');
  }
  if (w == "filesize") {
    const fbrt_i32 fd = intr29(name(), 1);
    limit(RLIMIT_FSIZE, 1024);
    intr24(fd, 'o');
    for (int i = 0; i < 4096; ++i) intr8(3, 'x');
    return 1;
  }
  if (w == "cpu") {
    limit(RLIMIT_CPU, 1);
    volatile unsigned n = 0;
    for (;;) n = n + 1;
  }
  if (w == "recurse") {
    limit(RLIMIT_STACK, 1 << 20);
    return depth(0, -1);
  }
  if (w == "fault") return fault(testapp::word());
  if (w == "unclosed") {
    intr24(intr29(name(), 1), 'O');
    intr14(3);
    for (const char c : std::string("hello")) intr8(3, c);
    return 0;
  }
  if (w == "device3") {
    for (const char c : std::string("hello")) intr8(3, c);
    return 0;
  }
  if (w == "hupkey" || w == "hupread") {
    // Stands for a hang-up signal that never reaches the program.
    std::signal(SIGHUP, SIG_IGN);
    intr8(0, 'R');
    if (w == "hupread") return intr7(1) == 26 ? 6 : 7;
    while (intr33() == 0) {
    }
    return 5;
  }
  return 100;
}
