// Points, the pen and pixel reads: the operations every drawing above the
// pixel level goes through.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/depth.h"
#include "graphics/plot.h"

namespace fbrt {

namespace {

// Apart from the point itself, so that the point pays for no stack frame.
[[gnu::noinline, gnu::cold]] void point_after_choosing(u32 x, u32 y, u32 colour) {
  put_point(choose_depth_class().store, x, y, colour);
}

}  // namespace

}  // namespace fbrt

extern "C" {

void intr41(std::int32_t x, std::int32_t y, std::int32_t colour) {
  using namespace fbrt;
  dseg.penx = x;
  dseg.peny = y;
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  const detail::ChosenClass* chosen = current_choice();
  if (!chosen) [[unlikely]]
    return point_after_choosing(ux, uy, static_cast<std::uint32_t>(colour));
  put_point(chosen->store, ux, uy, static_cast<std::uint32_t>(colour));
}

void intr43(std::int32_t x, std::int32_t y) {
  fbrt::dseg.penx = x;
  fbrt::dseg.peny = y;
}

std::int32_t intr44(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(fbrt::read_pixel(x, y));
}

}  // extern "C"
