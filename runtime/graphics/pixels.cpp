// Points, the pen and pixel reads: the operations every drawing above the
// pixel level goes through.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/depth.h"
#include "graphics/plot.h"

namespace fbrt {

namespace {

// Every other depth, by the screen's descriptor; apart from intr41 so that
// the point pays for no stack frame.
[[gnu::noinline]] void point_by_descriptor(u32 x, u32 y, u32 colour) {
  put_point(screen_class().store, x, y, colour);
}

}  // namespace

}  // namespace fbrt

extern "C" {

// A single point is the cheapest operation there is, and every load counts:
// reading the descriptor's choice made it a third slower than testing the
// depth it was chosen for. So the four classes a mode switch sets test
// scrdepth itself, in the order of how often they are drawn, each with the
// store its descriptor names; every other depth goes by the descriptor.
void intr41(std::int32_t x, std::int32_t y, std::int32_t colour) {
  using namespace fbrt;
  using namespace fbrt::stores;
  dseg.penx = x;
  dseg.peny = y;
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  const auto c = static_cast<std::uint32_t>(colour);
  const std::uint32_t depth = dseg.scrdepth;
  if (depth == 8) {
    const Addr a = pixel_addr(ux, uy, 1);
    return set_pixel(a, static_cast<std::uint8_t>(c), uy);
  }
  if (((depth - 24) & ~8u) == 0) {
    // Classes 24 and 32 together. At 32, opacity 255 (a plain opaque colour
    // there) is the common case, a store like class 24's.
    const Addr a = pixel_addr(ux, uy, 4);
    const bool blends = depth == 32;
    if (blends && Blend32::combines(c)) [[unlikely]]
      return set_pixel(a, Blend32::combine(load<std::uint32_t>(a), c), uy);
    return set_pixel(a, blends ? Blend32::fixed(c) : Opaque32::fixed(c), uy);
  }
  if (depth == 16) {
    const Addr a = pixel_addr(ux, uy, 2);
    return set_pixel(a, static_cast<std::uint16_t>(c), uy);
  }
  point_by_descriptor(ux, uy, c);
}

void intr43(std::int32_t x, std::int32_t y) {
  fbrt::dseg.penx = x;
  fbrt::dseg.peny = y;
}

std::int32_t intr44(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(fbrt::read_pixel(x, y));
}

}  // extern "C"
