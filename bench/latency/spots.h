// Where the latency program draws its i-th change of each kind, known to
// both the program and the driver that watches the display for it. Each
// kind keeps to a band of rows of its own, and the places move by strides
// that spread them over every row of a 16-row band and every column.
#pragma once

#include <cstdint>

namespace latency {

// `hidden` is a point on the page not shown (page 1), in the band of the
// stored bytes, drawn 50 ms before the stored byte that the driver times.
enum class Kind : char {
  point = 'p',
  erase = 'e',
  row = 'r',
  block = 'b',
  glyph = 'g',
  stored = 's',
  hidden = 'h'
};

struct Spot {
  std::int32_t x = 0, y = 0;
};

// The screen is 640x480 (mode 0x101).
inline Spot spot(Kind k, std::int32_t i) {
  const std::int32_t x = 16 + (37 + 53 * i) % 560;
  const std::int32_t y = (29 + 71 * i) % 72;
  switch (k) {
    case Kind::point:
    case Kind::erase:
      return {x, 16 + y};
    case Kind::row:
      return {x, 112 + y};
    case Kind::block:
      return {x, 208 + y};
    case Kind::stored:
      return {x, 400 + y % 64};
    case Kind::hidden:
      return {x, 480 + 400 + y % 64};
    case Kind::glyph:
      break;
  }
  return {8 * (2 + i % 70), 320 + 16 * (i % 6)};
}

// The pixel of the change that the driver watches, relative to the spot.
inline Spot watched(Kind k, Spot s) {
  if (k == Kind::block) return {s.x + 8, s.y + 4};
  if (k == Kind::row) return {s.x + 20, s.y};
  if (k == Kind::glyph) return {s.x + 4, s.y + 8};
  return s;
}

}  // namespace latency
