// The new-line steps of the graphics text device, and the scroll of the
// window by one row in window mode 0.
#include <fbrt/intrinsics.h>

#include "graphics/plot.h"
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
  for (i32 y = ys.from; y < ys.to; ++y) {
    const i32 below = plus(y, h);
    for (i32 x = xs.from; x < xs.to; ++x) plot(x, y, read_pixel(x, below));
  }
  fill_area(x0, last, x1, last + h, background);
}

}  // namespace

void new_line(i32 h, u32 background) {
  dseg.penx = times(8, dseg.windx0);
  dseg.peny = plus(dseg.peny, h);
  const i32 last = times(dseg.windy1, h);
  if (dseg.peny <= last) return;
  if (dseg.windmode == 1) {
    dseg.peny = times(dseg.windy0, h);
    return;
  }
  if (dseg.windmode != 0) return;
  scroll(h, background);
  dseg.penx = times(8, dseg.windx0);
  dseg.peny = last;
}

}  // namespace fbrt
