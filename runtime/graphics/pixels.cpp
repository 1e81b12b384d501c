// Points, the pen and pixel reads: the operations every drawing above the
// pixel level goes through. The point itself is fbrt/points.h, made inline
// in programs; this is the library's own entry for every other caller.
#define FBRT_POINTS_OUT_OF_LINE
#include <fbrt/intrinsics.h>

#include <cstddef>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/depth.h"
#include "graphics/plot.h"

namespace fbrt {

// The public header finds the screen record by these places.
static_assert(detail::kRecordDepth == offsetof(Dseg, scrdepth) - offsetof(Dseg, scrwidth));
static_assert(detail::kRecordFramebuf == offsetof(Dseg, framebuf) - offsetof(Dseg, scrwidth));
static_assert(detail::kRecordPenX == offsetof(Dseg, penx) - offsetof(Dseg, scrwidth));
static_assert(detail::kRecordPenY == offsetof(Dseg, peny) - offsetof(Dseg, scrwidth));
static_assert(detail::kRecordDrawableHeight ==
              offsetof(Dseg, scrheight2) - offsetof(Dseg, scrwidth));
static_assert(detail::kScreenRecordAt == window::kStaticLo + offsetof(Dseg, scrwidth));

namespace detail {

// The static region comes from the window's own first use, whichever file
// is initialised first; dseg is placed at its start.
const Addr screen_record =
    addr(static_cast<std::byte*>(window::static_region()) + offsetof(Dseg, scrwidth));

// Class 32's blends and class 16 test scrdepth itself, as point() does for
// the classes it stores: reading the descriptor's choice made a point a
// third slower. Every other depth goes by the descriptor.
void point_in_area(u32 x, u32 y, u32 colour) noexcept {
  const u32 depth = dseg.scrdepth;
  if (depth == 32) {
    const Addr a = pixel_addr(x, y, 4);
    return set_pixel(a, stores::value<stores::Blend32>(a, colour), y);
  }
  if (depth == 16) return set_pixel(pixel_addr(x, y, 2), static_cast<std::uint16_t>(colour), y);
  put_point(screen_class().store, x, y, colour);
}

}  // namespace detail

}  // namespace fbrt

extern "C" {

void intr41(std::int32_t x, std::int32_t y, std::int32_t colour) {
  fbrt::detail::point(x, y, colour);
}

void intr43(std::int32_t x, std::int32_t y) {
  fbrt::dseg.penx = x;
  fbrt::dseg.peny = y;
}

std::int32_t intr44(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(fbrt::read_pixel(x, y));
}

}  // extern "C"
