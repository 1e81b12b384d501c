// Test application for the keyboard device on a real virtual console. After
// opening device 1 it writes "<" (ready: type-ahead is gone, raw mode is on),
// then the value of every read of device 1, each followed by a space, until
// Enter; then "L" and the shift and lock state, once before and once after
// one more key, and ">" at the end. Everything goes to the console device.
#include <fbrt/intrinsics.h>

namespace {

void say(fbrt_i32 value) {
  intr11(0, value);
  intr8(0, ' ');
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr13(1);
  intr8(0, '<');
  for (;;) {
    const fbrt_i32 c = intr7(1);
    say(c);
    if (c == 13) break;
  }
  intr8(0, 'L');
  say(intr93());
  intr7(1);
  intr8(0, 'L');
  say(intr93());
  intr8(0, '>');
  return 0;
}
