// The clock's constants as the application sees them, read back from the
// window for tests.
#pragma once

#include <fbrt/memory.h>

#include <cstdint>
#include <vector>

#include "artwork.h"

namespace clocktest {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }
};

// Byte 0 is the width, byte 1 the height, and the pixels start at byte 4, row after row. They are
// copied out, so a Picture no longer depends on the window once it is returned.
inline Picture picture(const fbrt::Constant& c) {
  fbrt::load_constants();
  const fbrt::Addr a = c.addr();
  Picture p{fbrt::peek8(a), fbrt::peek8(a + 1), {}};
  for (int i = 0; i < p.width * p.height; ++i) p.pixels.push_back(fbrt::peek8(a + 4 + i));
  return p;
}
inline Picture tube() { return picture(tubeclock::tube_picture); }
inline Picture digit(int n) { return picture(tubeclock::digit_pictures[n]); }

struct Entry {
  int r, g, b;
  bool operator==(const Entry&) const = default;
};
// Entries are three bytes each, so entry 2 starts at byte 6. The index is not range-checked.
inline Entry entry(int i) {
  fbrt::load_constants();
  const fbrt::Addr a = tubeclock::palette_table.addr() + 3 * i;
  return {fbrt::peek8(a), fbrt::peek8(a + 1), fbrt::peek8(a + 2)};
}

// Bands of the palette the pictures draw from.
inline bool glow(std::uint8_t i) { return i >= 88 && i <= 240; }
// core and fringe both lie inside glow; indices 120 to 175 are glow but neither of these two.
inline bool core(std::uint8_t i) { return i >= 88 && i <= 119; }
inline bool fringe(std::uint8_t i) { return i >= 176 && i <= 240; }
inline bool grey_green(std::uint8_t i) { return i >= 6 && i <= 87; }
inline bool light_grey(std::uint8_t i) { return (i >= 2 && i <= 5) || (i >= 241 && i <= 243); }

}  // namespace clocktest
