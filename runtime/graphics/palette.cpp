#include "graphics/palette.h"

namespace fbrt {

void build_default_palette(PalStruc& p) {
  p.red = addr(p.palred);
  p.green = addr(p.palgrn);
  p.blue = addr(p.palblu);
  // Not yet built: the levels stay 0.
}

}  // namespace fbrt
