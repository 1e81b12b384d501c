// The text window intrinsic and the area fill that window clearing and
// scrolling share.
#include <fbrt/intrinsics.h>

#include "graphics/attribute.h"
#include "graphics/depth.h"
#include "graphics/text.h"

namespace fbrt {

// Cuts the rectangle to the drawable area once, then fills it row by row through the depth class's
// run; intr70 stores a window in cells and clears it through this fill.
void fill_area(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, u32 colour) {
  const Span xs = clip(x0, x1, dseg.scrwidth);
  const Span ys = clip(y0, y1, dseg.scrheight2);
  if (xs.from == xs.to) return;
  const DepthClass& cls = screen_class();
  const auto count = static_cast<u32>(xs.to) - static_cast<u32>(xs.from);
  for (u32 y = static_cast<u32>(ys.from); y < static_cast<u32>(ys.to); ++y)
    cls.run(static_cast<u32>(xs.from), y, count, colour);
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
  const std::int64_t h = dseg.fontheight;
  // x1 and y1 are inclusive, hence the + 1: cells 0 to 79 cover pixels 0 to 639. The 64-bit
  // products stay exact until clip cuts them.
  if (clear != 0)
    fill_area(8 * std::int64_t{x0}, y0 * h, 8 * (std::int64_t{x1} + 1), (y1 + std::int64_t{1}) * h,
              decode_attribute(dseg.attrib).background);
  // The pen takes the window's top-left pixel whether or not it was cleared.
  dseg.penx = wrap_mul(8, x0);
  dseg.peny = wrap_mul(y0, dseg.fontheight);
}
