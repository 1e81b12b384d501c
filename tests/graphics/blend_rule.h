// The class-32 blend written out as defined, bit by bit, for tests to hold
// the fast version against.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fbrt::test {

// One byte: from colour byte n over old byte o at opacity a, two halving
// accumulators, one opacity bit at a time from bit 0 up.
inline std::uint32_t bit_serial(std::uint32_t a, std::uint32_t n, std::uint32_t o) {
  std::uint32_t p = 0, q = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((a >> bit) & 1) {
      p = (p + n) / 2;
      q = q / 2;
    } else {
      p = p / 2;
      q = (q + o) / 2;
    }
  }
  return std::min(p + q, 255u);
}

// The whole pixel: each of the four bytes on its own, then opaque.
inline std::uint32_t bit_serial_blend(std::uint32_t colour, std::uint32_t old) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= bit_serial(colour >> 24, (colour >> shift) & 255, (old >> shift) & 255) << shift;
  return out | 0xFF000000u;
}

}  // namespace fbrt::test
