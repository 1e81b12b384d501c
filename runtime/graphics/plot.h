// One pixel by depth class: the body of the point operation, shared with the
// line so that a line pays no call per point.
#pragma once

#include <cstdint>

#include "core/dseg.h"

namespace fbrt {

// The class-32 blend of every byte of colour over old at once: each byte
// sits in its own 16-bit lane, and each opacity bit from bit 0 up halves two
// accumulators, one of them after adding the new byte (bit set), the other
// after adding the old one (bit clear). A sum fits in 9 bits, so the lanes
// never carry into each other; the bit a halving drops into the lane below is
// masked off. The byte is P + Q limited to 255, the top byte then forced
// opaque.
inline std::uint32_t blend(std::uint32_t colour, std::uint32_t old) {
  constexpr std::uint64_t kLow8 = 0x00FF00FF00FF00FFull;
  const auto spread = [](std::uint32_t v) {
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & kLow8;
  };
  const std::uint64_t n = spread(colour), o = spread(old);
  std::uint64_t p = 0, q = 0;
  std::uint32_t a = colour >> 24;
  for (int bit = 0; bit < 8; ++bit, a >>= 1) {
    const std::uint64_t take_new = 0 - static_cast<std::uint64_t>(a & 1u);
    p = ((p + (n & take_new)) >> 1) & kLow8;
    q = ((q + (o & ~take_new)) >> 1) & kLow8;
  }
  std::uint64_t s = p + q;
  const std::uint64_t over = (s >> 8) & 0x0001000100010001ull;
  s = (s | (over * 0xFF)) & kLow8;
  s = (s | (s >> 8)) & 0x0000FFFF0000FFFFull;
  const auto packed = static_cast<std::uint32_t>(s | (s >> 16));
  return packed | 0xFF000000u;
}

// Writes one pixel of the drawable area; the caller has clipped (x, y).
inline void put_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  const std::uint32_t index = y * dseg.scrwidth + x;
  const std::uint32_t depth = dseg.scrdepth;
  std::byte* const fb = window_base + dseg.framebuf;
  if (depth == 8) {
    reinterpret_cast<std::uint8_t*>(fb)[index] = static_cast<std::uint8_t>(c);
  } else if (depth < 8) {
    auto* p = reinterpret_cast<std::uint8_t*>(fb) + index;
    *p = (c & 0x80u) ? static_cast<std::uint8_t>((c ^ *p) & 127u) : static_cast<std::uint8_t>(c);
  } else if (depth < 24) {
    reinterpret_cast<std::uint16_t*>(fb)[index] = static_cast<std::uint16_t>(c);
  } else if (depth == 24) {
    reinterpret_cast<std::uint32_t*>(fb)[index] = c | 0xFF000000u;
  } else {
    auto* p = reinterpret_cast<std::uint32_t*>(fb) + index;
    *p = blend(c, *p);
  }
}

// The point operation without the pen: clips against the drawable area,
// comparing as unsigned numbers so that negative coordinates are outside.
inline void plot(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  put_pixel(ux, uy, colour);
}

}  // namespace fbrt
