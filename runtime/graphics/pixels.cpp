// Points, the pen and pixel reads: the operations every drawing above the
// pixel level goes through.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"

namespace fbrt {

namespace {

// The class-32 blend: each byte from the colour's byte n and the old byte o,
// one opacity bit at a time from bit 0 up, as two halving accumulators.
std::uint32_t blend_byte(std::uint32_t n, std::uint32_t o, std::uint32_t a) {
  std::uint32_t p = 0, q = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((a >> bit) & 1u) {
      p = (p + n) >> 1;
      q >>= 1;
    } else {
      p >>= 1;
      q = (q + o) >> 1;
    }
  }
  const std::uint32_t s = p + q;
  return s > 255 ? 255 : s;
}

std::uint32_t blend(std::uint32_t colour, std::uint32_t old) {
  const std::uint32_t a = colour >> 24;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= blend_byte((colour >> shift) & 255u, (old >> shift) & 255u, a) << shift;
  return out | 0xFF000000u;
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
  const std::uint32_t index = uy * dseg.scrwidth + ux;
  const auto c = static_cast<std::uint32_t>(colour);
  const std::uint32_t depth = dseg.scrdepth;
  if (depth < 8) {
    auto* p = ptr<std::uint8_t>(dseg.framebuf + index);
    *p = (c & 0x80u) ? static_cast<std::uint8_t>((c ^ *p) & 127u) : static_cast<std::uint8_t>(c);
  } else if (depth == 8) {
    *ptr<std::uint8_t>(dseg.framebuf + index) = static_cast<std::uint8_t>(c);
  } else if (depth < 24) {
    *ptr<std::uint16_t>(dseg.framebuf + index * 2) = static_cast<std::uint16_t>(c);
  } else if (depth == 24) {
    *ptr<std::uint32_t>(dseg.framebuf + index * 4) = c | 0xFF000000u;
  } else {
    auto* p = ptr<std::uint32_t>(dseg.framebuf + index * 4);
    *p = blend(c, *p);
  }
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
