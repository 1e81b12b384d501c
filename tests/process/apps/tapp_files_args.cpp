// Test application for the command line in the string buffer device. Writes
// to device 0 the codes of what device 8 delivers up to 26, then "|", then
// the same after opening device 8 for input again. When the first character
// is "!", the first run restarts right after reading it.
#include <fbrt/intrinsics.h>

namespace {

void echo8() {
  for (;;) {
    const fbrt_i32 c = intr7(8);
    intr11(0, c);
    intr8(0, ' ');
    if (c == 26) return;
  }
}

}  // namespace

extern "C" fbrt_i32 progrm() {
  fbrt::frame_enter(16);
  if (intr7(8) == '!' && intr19() == 0) intr6();
  intr83();
  echo8();
  intr8(0, '|');
  intr8(0, ' ');
  intr13(8);
  echo8();
  return 0;
}
