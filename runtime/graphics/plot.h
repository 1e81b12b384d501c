// One pixel: its place in application memory, the class-32 blend, and the
// point and read operations that lines, glyphs, scrolling and the pointer
// share, each clipped against the drawable area and then handed to the
// screen's depth class.
#pragma once

#include <cstdint>

#include "core/dseg.h"
#include "graphics/depth.h"

namespace fbrt {

// The application address of pixel number y x scrwidth + x for pixels of
// `bytes` bytes. Every product and sum wraps at 2^32, as 32-bit addresses
// do: whatever the run-state fields hold (they lie in application memory),
// the place stays inside the window, where a wrong one faults.
inline Addr pixel_addr(u32 x, u32 y, u32 bytes) {
  return dseg.framebuf + (y * dseg.scrwidth + x) * bytes;
}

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

// The blend at the two ends of the opacity range, where one side drops out:
// floor(v * 255 / 256) is v - 1 for every byte v from 1 to 255 and 0 for 0.
// At opacity 255 that is the colour's bytes whatever was there, at opacity 0
// the old pixel's, so neither needs the multiplications.
inline std::uint32_t one_darker(std::uint32_t v) {
  const std::uint32_t x = v & 0x00FFFFFFu;
  const std::uint32_t nonzero = (((x & 0x7F7F7Fu) + 0x7F7F7Fu) | x) & 0x808080u;
  return (x - (nonzero >> 7)) | 0xFF000000u;
}

// The point operation without the pen: clips against the drawable area,
// comparing as unsigned numbers so that negative coordinates are outside.
inline void plot(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  screen_class().point(ux, uy, colour);
}

// The read operation: the raw pixel, or 0 outside the drawable area and at
// depths that have no pixel size of their own.
inline std::uint32_t read_pixel(std::int32_t x, std::int32_t y) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return 0;
  return screen_class().read(ux, uy);
}

}  // namespace fbrt
