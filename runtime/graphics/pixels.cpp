// Points, the pen and pixel reads: the operations every drawing above the
// pixel level goes through.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/plot.h"

extern "C" {

void intr41(std::int32_t x, std::int32_t y, std::int32_t colour) {
  using namespace fbrt;
  dseg.penx = x;
  dseg.peny = y;
  plot(x, y, static_cast<std::uint32_t>(colour));
}

void intr43(std::int32_t x, std::int32_t y) {
  fbrt::dseg.penx = x;
  fbrt::dseg.peny = y;
}

std::int32_t intr44(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(fbrt::read_pixel(x, y));
}

}  // extern "C"
