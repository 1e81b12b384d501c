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
  using namespace fbrt;
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return 0;
  const std::uint32_t index = uy * dseg.scrwidth + ux;
  switch (dseg.scrdepth) {
    case 0:
    case 8:
      return *ptr<std::uint8_t>(dseg.framebuf + index);
    case 16:
      return *ptr<std::uint16_t>(dseg.framebuf + index * 2);
    case 24:
    case 32:
      return static_cast<std::int32_t>(*ptr<std::uint32_t>(dseg.framebuf + index * 4));
    default:
      return 0;
  }
}

}  // extern "C"
