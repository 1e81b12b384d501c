// One pixel by depth class: the bodies of the point and read operations,
// shared with lines, glyphs and scrolling so that they pay no call per pixel.
#pragma once

#include <cstdint>

#include "core/dseg.h"

namespace fbrt {

// The class-32 blend. Each byte is built from the colour's byte n and the old
// byte o by two accumulators halved once per opacity bit, from bit 0 up:
// P takes n before halving when the bit is set, Q takes o when it is clear.
// Because floor((floor(x) + m) / 2) = floor((x + m) / 2) for whole m, the
// halvings collapse: P = floor(n * a / 256) and Q = floor(o * (255 - a) / 256),
// and P + Q never exceeds 254, so the limit at 255 never applies. Each byte
// sits in its own 16-bit lane, where a product of two bytes fits, so one
// multiplication blends all of them. The top byte is then forced opaque.
inline std::uint32_t blend(std::uint32_t colour, std::uint32_t old) {
  constexpr std::uint64_t kLow8 = 0x00FF00FF00FF00FFull;
  const auto spread = [](std::uint32_t v) {
    std::uint64_t x = v & 0x00FFFFFFu;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & kLow8;
  };
  const std::uint64_t a = colour >> 24;
  const std::uint64_t p = ((spread(colour) * a) >> 8) & kLow8;
  const std::uint64_t q = ((spread(old) * (255 - a)) >> 8) & kLow8;
  std::uint64_t s = p + q;
  s = (s | (s >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(s | (s >> 16)) | 0xFF000000u;
}

// Writes one pixel of the drawable area; the caller has clipped (x, y).
// The depth classes are tested in the order of how often they are drawn:
// class 8 (every mode of the clock's menu) first, a class-0 exclusive-or
// last, so that the common classes pay one or two compares.
inline void put_pixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  const std::uint32_t index = y * dseg.scrwidth + x;
  const std::uint32_t depth = dseg.scrdepth;
  std::byte* const fb = window_base + dseg.framebuf;
  if (depth == 8) {
    reinterpret_cast<std::uint8_t*>(fb)[index] = static_cast<std::uint8_t>(c);
  } else if (depth - 9u < 15u) {  // 9 to 23
    reinterpret_cast<std::uint16_t*>(fb)[index] = static_cast<std::uint16_t>(c);
  } else if (depth == 24) {
    reinterpret_cast<std::uint32_t*>(fb)[index] = c | 0xFF000000u;
  } else if (depth > 24) {
    auto* p = reinterpret_cast<std::uint32_t*>(fb) + index;
    *p = blend(c, *p);
  } else {
    auto* p = reinterpret_cast<std::uint8_t*>(fb) + index;
    *p = (c & 0x80u) ? static_cast<std::uint8_t>((c ^ *p) & 127u) : static_cast<std::uint8_t>(c);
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

// The read operation: the raw pixel, or 0 outside the drawable area and at
// depths that have no pixel size of their own.
inline std::uint32_t read_pixel(std::int32_t x, std::int32_t y) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return 0;
  const std::uint32_t index = uy * dseg.scrwidth + ux;
  const std::byte* const fb = window_base + dseg.framebuf;
  switch (dseg.scrdepth) {
    case 0:
    case 8:
      return reinterpret_cast<const std::uint8_t*>(fb)[index];
    case 16:
      return reinterpret_cast<const std::uint16_t*>(fb)[index];
    case 24:
    case 32:
      return reinterpret_cast<const std::uint32_t*>(fb)[index];
    default:
      return 0;
  }
}

}  // namespace fbrt
