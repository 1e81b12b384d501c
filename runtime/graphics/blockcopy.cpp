// Copying a picture in the screen's own pixel format onto the screen.
#include <fbrt/intrinsics.h>

#include <algorithm>

#include "core/dseg.h"
#include "display/damage.h"
#include "graphics/depth.h"
#include "graphics/plot.h"
#include "graphics/screen.h"

extern "C" void intr81(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       fbrt::Addr picture, std::int32_t) {
  using namespace fbrt;
  dseg.image = static_cast<std::int32_t>(picture);
  dseg.imagehi = height;
  if (width <= 0 || height <= 0) return;
  const std::uint32_t b = screen_class().row_bytes;
  // The part of the rectangle inside the drawable area; the rest is not
  // copied, and the source rows keep their full width apart.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + width, dseg.scrwidth);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + height, dseg.scrheight2);
  if (x0 >= x1 || y0 >= y1) return;
  // The source is an application address like any other: its rows are
  // found in 32-bit arithmetic, so a wrong picture address or geometry
  // reads inside the window and never the library's own memory.
  const std::uint32_t src_pitch = static_cast<std::uint32_t>(width) * b;
  const std::uint32_t dst_pitch = dseg.scrwidth * b;
  const auto bytes = static_cast<std::uint64_t>(x1 - x0) * b;
  Addr from = picture + static_cast<std::uint32_t>(y0 - y) * src_pitch +
              static_cast<std::uint32_t>(x0 - x) * b;
  Addr to = pixel_addr(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), b);
  for (std::int64_t row = y0; row < y1; ++row, from += src_pitch, to += dst_pitch)
    copy_bytes(to, from, bytes);
  detail::changed_rows(static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(y1 - y0));
}
