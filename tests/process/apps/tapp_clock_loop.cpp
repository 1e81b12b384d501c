// Test application for the end of the clock's time loop. It draws the 640x480
// face as tubeclock does, but only once a key is waiting, then runs the time
// loop and writes on standard output how many passes it made, whether the
// numeral windows show the whole of the last pass, and the key still waiting.
#include <fbrt/intrinsics.h>

#include <cstdio>

#include "artwork.h"
#include "core/dseg.h"
#include "face.h"

using namespace tubeclock;

namespace {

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

}  // namespace

extern "C" std::int32_t progrm() {
  EnterGlobals();
  SelectMode('1');
  while (intr33() == 0) {
  }
  intr45(G().Mode);
  LoadPalette();
  DrawFace();
  int passes = 0;
  do {
    TimePass();
    ++passes;
  } while (intr33() == 0);
  const bool complete = shows_last_pass();
  const bool waiting = intr33() != 0;
  const std::int32_t key = waiting ? intr7(1) : 0;
  std::printf("R: passes=%d complete=%d key=%d\n", passes, complete ? 1 : 0, key);
  std::fflush(stdout);
  return intr45(3);
}
