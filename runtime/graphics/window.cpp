// The text window intrinsic and the area fill that window clearing and
// scrolling share.
#include <fbrt/intrinsics.h>

#include "graphics/attribute.h"
#include "graphics/plot.h"
#include "graphics/text.h"

namespace fbrt {

// Cuts the rectangle to the drawable area, then sets each remaining pixel through plot, which
// leaves the pen alone; intr70 stores a window in cells and clears it through this fill.
void fill_area(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, u32 colour) {
  const Span xs = clip(x0, x1, dseg.scrwidth);
  const Span ys = clip(y0, y1, dseg.scrheight2);
  for (i32 y = ys.from; y < ys.to; ++y)
    for (i32 x = xs.from; x < xs.to; ++x) plot(x, y, colour);
}

}  // namespace fbrt

extern "C" void intr70(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::int32_t mode, std::int32_t clear) {
  using namespace fbrt;
  dseg.windx0 = x0;
  dseg.windy0 = y0;
  dseg.windx1 = x1;
  dseg.windy1 = y1;
  dseg.windmode = mode;
  // Widened to 64 bits so that the row products below cannot wrap: at height 16, y1 = 24 gives the
  // exclusive end row 400.
  const std::int64_t h = dseg.fontheight;
  if (clear != 0)
    fill_area(8 * std::int64_t{x0}, y0 * h, 8 * (std::int64_t{x1} + 1), (y1 + std::int64_t{1}) * h,
              decode_attribute(dseg.attrib).background);
  dseg.penx = times(8, x0);
  dseg.peny = times(y0, dseg.fontheight);
}
