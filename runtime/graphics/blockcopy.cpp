// Copying a picture in the screen's own pixel format onto the screen.
#include <algorithm>
#include <cstring>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/screen.h"

namespace fbrt {

namespace {

// A row is moved whole by the C library's copy, in its widest blocks; a
// row length that is no multiple of 32 bytes writes no byte beyond the row.
void copy_row(std::byte* to, const std::byte* from, std::size_t bytes) { std::memcpy(to, from, bytes); }

}  // namespace

}  // namespace fbrt

extern "C" void intr81(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       fbrt::Addr picture, std::int32_t) {
  using namespace fbrt;
  dseg.image = static_cast<std::int32_t>(picture);
  dseg.imagehi = height;
  if (width <= 0 || height <= 0) return;
  const std::int64_t b = bytes_per_pixel(dseg.scrdepth);
  // The part of the rectangle inside the drawable area; the rest is not
  // copied, and the source rows keep their full width apart.
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + width, dseg.scrwidth);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + height, dseg.scrheight2);
  if (x0 >= x1 || y0 >= y1) return;
  const std::int64_t src_pitch = std::int64_t{width} * b;
  const std::int64_t dst_pitch = std::int64_t{dseg.scrwidth} * b;
  const auto bytes = static_cast<std::size_t>((x1 - x0) * b);
  const std::byte* from = ptr(picture) + (y0 - y) * src_pitch + (x0 - x) * b;
  std::byte* to = ptr(dseg.framebuf) + y0 * dst_pitch + x0 * b;
  for (std::int64_t row = y0; row < y1; ++row, from += src_pitch, to += dst_pitch)
    copy_row(to, from, bytes);
}
