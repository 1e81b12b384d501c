// Test application for the clock's time loop. It draws the 640x480 face as
// tubeclock does and runs the clock's loop with a wait between passes of its
// own, which counts the waits, checks that each comes after a complete pass
// and then waits for the retrace as a paced clock does. At the end it writes
// on standard output how many waits there were, whether the numeral windows
// show the whole of the last pass, and the key still waiting.
//   tapp_clock_loop         the face only once a key is waiting: one pass
//   tapp_clock_loop paced   the face at once; "W: 3" after the third wait
#include <fbrt/intrinsics.h>

#include <cstdio>

#include "artwork.h"
#include "core/dseg.h"
#include "face.h"

using namespace tubeclock;

namespace {

int waits = 0;
int broken = 0;  // waits that came in the middle of a pass

bool window_holds(std::int32_t left, std::int32_t top, int numeral) {
  const fbrt::Addr p = digit_pictures[numeral].addr();
  for (std::int32_t y = 0; y < 44; ++y)
    for (std::int32_t x = 0; x < 48; ++x)
      if (intr44(left + x, top + y) != fbrt::peek8(p + 4 + y * 48 + x)) return false;
  return true;
}

// The six windows against the reading the last pass took (the record is not
// read again: that would overwrite it).
bool shows_last_pass() {
  constexpr std::int32_t kLeft[6] = {96, 163, 263, 330, 430, 497};
  for (int i = 0; i < 6; ++i) {
    const int value = fbrt::dseg.dtime[3 + i / 2];
    if (!window_holds(kLeft[i], 225, i % 2 == 0 ? value / 10 : value % 10)) return false;
  }
  return true;
}

std::int32_t counted_retrace() {
  ++waits;
  if (!shows_last_pass()) ++broken;
  if (waits == 3) {
    std::printf("W: 3\n");
    std::fflush(stdout);
  }
  return intr98();
}

}  // namespace

extern "C" std::int32_t progrm() {
  // The first command-line word, from the string buffer: "paced" or none.
  const bool paced = intr7(8) == 'p';
  EnterGlobals();
  SelectMode('1');
  if (!paced) {
    while (intr33() == 0) {
    }
  }
  intr45(G().Mode);
  LoadPalette();
  DrawFace();
  TimeLoop(counted_retrace);
  const bool complete = shows_last_pass();
  const bool waiting = intr33() != 0;
  const std::int32_t key = waiting ? intr7(1) : 0;
  std::printf("R: waits=%d broken=%d complete=%d key=%d\n", waits, broken, complete ? 1 : 0, key);
  std::fflush(stdout);
  return intr45(3);
}
