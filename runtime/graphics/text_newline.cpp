// The new-line steps of the graphics text device, and the scroll of the
// window by one row in window mode 0.
#include <fbrt/intrinsics.h>

#include "graphics/depth.h"
#include "graphics/text.h"

namespace fbrt {

namespace {

// Every pixel of the window above its last row takes the value of the pixel
// one cell height below it, rows top to bottom so each is read before it is
// overwritten; the last row then takes the background.
void scroll(i32 h, u32 background) {
  const std::int64_t x0 = 8 * std::int64_t{dseg.windx0};
  const std::int64_t x1 = 8 * (std::int64_t{dseg.windx1} + 1);
  const std::int64_t last = std::int64_t{dseg.windy1} * h;
  const Span xs = clip(x0, x1, dseg.scrwidth);
  const Span ys = clip(std::int64_t{dseg.windy0} * h, last, dseg.scrheight2);
  const DepthClass& cls = screen_class();
  const auto from = static_cast<u32>(xs.from), count = static_cast<u32>(xs.to) - from;
  for (u32 y = static_cast<u32>(ys.from); count != 0 && y < static_cast<u32>(ys.to); ++y) {
    // A row below the drawable area reads as 0.
    const auto below = static_cast<u32>(wrap_add(static_cast<i32>(y), h));
    if (below < dseg.scrheight2)
      cls.pull(from, y, below, count);
    else
      cls.run(from, y, count, 0);
  }
  fill_area(x0, last, x1, last + h, background);
}

}  // namespace

void new_line(i32 h, u32 background) {
  dseg.penx = wrap_mul(8, dseg.windx0);
  dseg.peny = wrap_add(dseg.peny, h);
  const i32 last = wrap_mul(dseg.windy1, h);
  if (dseg.peny <= last) return;
  if (dseg.windmode == 1) {
    dseg.peny = wrap_mul(dseg.windy0, h);
    return;
  }
  if (dseg.windmode != 0) return;
  scroll(h, background);
  dseg.penx = wrap_mul(8, dseg.windx0);
  dseg.peny = last;
}

}  // namespace fbrt
