// Recolouring a rectangle of cells: what was background (the colour of the
// bottom-right pixel) takes the new background, everything else the new
// foreground. The points are drawn without moving the pen, so it stays
// where it was.
#include <fbrt/intrinsics.h>

#include <utility>

#include "graphics/attribute.h"
#include "graphics/plot.h"
#include "graphics/text.h"

extern "C" void intr72(std::int32_t column0, std::int32_t row0, std::int32_t column1,
                       std::int32_t row1, std::int32_t attribute) {
  using namespace fbrt;
  if (column0 > column1) std::swap(column0, column1);
  if (row0 > row1) std::swap(row0, row1);
  const std::int64_t h = dseg.fontheight;
  const std::int64_t x_end = 8 * (std::int64_t{column1} + 1);
  const std::int64_t y_end = (row1 + std::int64_t{1}) * h;
  // The corner is read with 32-bit coordinates, as the point operation
  // would be given them.
  const u32 reference = read_pixel(static_cast<i32>(x_end - 1), static_cast<i32>(y_end - 1));
  const TextColours colours = decode_attribute(static_cast<u32>(attribute));
  const Span xs = clip(8 * std::int64_t{column0}, x_end, dseg.scrwidth);
  const Span ys = clip(row0 * h, y_end, dseg.scrheight2);
  for (i32 y = ys.from; y < ys.to; ++y)
    for (i32 x = xs.from; x < xs.to; ++x)
      plot(x, y, read_pixel(x, y) == reference ? colours.background : colours.foreground);
}
