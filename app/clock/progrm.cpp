// tubeclock: a menu of screen sizes, then a face of six tubes showing the
// local time until a key is waiting.
#include <fbrt/intrinsics.h>

#include "artwork.h"
#include "face.h"

using namespace tubeclock;

extern "C" std::int32_t progrm() {
  EnterGlobals();
  intr12(0, menu_text.addr());
  for (;;) {
    // Reopening the console throws away keys typed before the menu stood.
    intr13(0);
    G().Key = intr7(0);
    if (SelectMode(G().Key)) break;
    intr8(0, 7);
  }
  intr45(G().Mode);
  LoadPalette();
  DrawFace();
  do {
    TimePass();
  } while (intr33() == 0);
  return intr45(3);
}
