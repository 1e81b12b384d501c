// The default 256-colour palette, palette requests, and the 16 standard
// colours as 5:6:5 pixels for text at class 16.
#pragma once

#include <fbrt/names.h>

#include <array>
#include <cstdint>

#include "core/dseg.h"

namespace fbrt {

// The 16 standard colours as 8-bit levels: bit 0 blue, bit 1 green, bit 2
// red at 168, bit 3 adding 84 to each component; colour 6 is brown, its
// green at half strength.
struct Rgb {
  std::uint8_t red, green, blue;
};
constexpr Rgb standard_colour(unsigned n) {
  const auto level = [n](unsigned bit) {
    return static_cast<std::uint8_t>(((n & bit) ? 168 : 0) + ((n & 8) ? 84 : 0));
  };
  Rgb c{level(4), level(2), level(1)};
  if (n == 6) c.green = 84;
  return c;
}

// Text colours at class 16: the standard colours as 5:6:5 values.
inline constexpr std::array<std::uint16_t, 16> attr16 = [] {
  std::array<std::uint16_t, 16> t{};
  for (unsigned n = 0; n < 16; ++n) {
    const Rgb c = standard_colour(n);
    t[n] = static_cast<std::uint16_t>(colour::rgb565(c.red, c.green, c.blue));
  }
  return t;
}();

// Fills the default palette (registers 0-255, each component level x 256)
// and its addresses.
void build_default_palette(PalStruc& p);

// Loads all 256 registers of the default palette on the handle (FBIOPUTCMAP).
int load_default_palette(int fd);

}  // namespace fbrt
