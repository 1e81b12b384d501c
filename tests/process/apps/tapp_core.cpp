// Test application for start-up, shutdown and errors. The first command-line
// word (read back from the string buffer device) names the scenario.
#include <fbrt/intrinsics.h>
#include <unistd.h>

#include <string>

#include "command_line.h"

namespace {

// Raises from a few calls deep, so the unwinding has frames to abandon.
// Each level keeps an object with a destructor, as application frames would.
struct Level {
  std::string name;
};

void deep(int n, std::int32_t result) {
  Level level{std::to_string(n)};
  if (n == 0) intr16(result);
  if (!level.name.empty()) deep(n - 1, result);
}

}  // namespace

extern "C" std::int32_t progrm() {
  const fbrt::Addr frame = fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "ret42") return 42;
  if (w == "div0") return sdivx(5, 0);
  if (w == "div0notrap") {
    intr17(0);
    sdivx(5, 0);
    return 5;
  }
  if (w == "div0cleared") {
    intr17(0);
    sdivx(5, 0);
    intr22();
    return 6;
  }
  if (w == "err3then1") {
    intr17(0);
    intr7(9);
    sdivx(1, 0);
    return 8;
  }
  if (w == "abort7") {
    deep(20, 7);
    return 0;
  }
  if (w == "restart") {
    // The global frame survives a restart: its second word counts the runs.
    const std::int32_t runs = fbrt::peek32(frame + 4) + 1;
    fbrt::poke32(frame + 4, runs);
    if (intr19() == 0) intr6();
    return 10 * runs + (intr19() == -1 ? 1 : 0);
  }
  if (w == "args") {
    // Echo everything device 8 holds, from the oldest character, then 26.
    intr13(8);
    for (;;) {
      const std::int32_t c = intr7(8);
      intr11(0, c);
      intr8(0, ' ');
      if (c == 26) break;
    }
    return 0;
  }
  if (w == "hang") {
    intr8(0, 'R');
    for (;;) pause();
  }
  if (w == "segv") {
    intr8(0, 'R');
    fbrt::poke32(0, 1);
    return 1;
  }
  if (w == "heap") {
    intr3(100);
    return intr18() == 67108864 - 16 - 100 ? 0 : 1;
  }
  return 100;
}
