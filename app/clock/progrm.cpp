// tubeclock: a menu of screen sizes, then a face of six tubes showing the
// local time until a key is waiting; paced by the retrace with --paced.
#include <fbrt/intrinsics.h>

#include "artwork.h"
#include "face.h"
#include "options.h"

using namespace tubeclock;

namespace {
constexpr std::int32_t kEndOfInput = 26;
constexpr std::int32_t kNoChoice = 3;  // the result of a Ctrl-C at the menu
}  // namespace

extern "C" std::int32_t progrm() {
  EnterGlobals();
  intr12(0, menu_text.addr());
  for (;;) {
    // Reopening the console throws away keys typed before the menu stood.
    intr13(0);
    G().Key = intr7(0);
    if (SelectMode(G().Key)) break;
    // At the end of standard input the console hands out 26 and then 26 at
    // once on every read; nobody is left to choose, and ringing the bell for
    // ever would keep the processor busy. End as an abort at the menu does.
    if (G().Key == kEndOfInput && intr7(0) == kEndOfInput) return kNoChoice;
    intr8(0, 7);
  }
  intr45(G().Mode);
  LoadPalette();
  DrawFace();
  TimeLoop(Paced() ? intr98 : nullptr);
  return intr45(3);
}
