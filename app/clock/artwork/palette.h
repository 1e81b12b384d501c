// The clock's 256-entry palette and the bands the pictures draw from.
#pragma once

#include <array>
#include <cstdint>

#include "colour.h"

namespace artgen {

struct Entry {
  std::uint8_t r, g, b;  // 0..63
};
using Palette = std::array<Entry, 256>;

const Palette& palette();

// An inclusive range of palette indices that a part of a picture may use.
struct Band {
  int first, last;
};
inline constexpr Band kHighlights{2, 5};      // light greys of the glass
inline constexpr Band kGreyGreens{6, 87};     // everything that is not lit
inline constexpr Band kCore{88, 119};         // the yellow heart of a lit stroke
inline constexpr Band kBody{120, 175};        // its orange body
inline constexpr Band kFringe{176, 240};      // its red-brown edge
inline constexpr Band kLightGreys{241, 243};  // more glass highlights

// The index within `band` whose colour is nearest to `c` (weighted for the
// eye, which tells greens apart better than blues).
std::uint8_t nearest(Rgb c, Band band);
// The index among both highlight groups and the grey-greens nearest to `c`.
std::uint8_t nearest_glass(Rgb c);

}  // namespace artgen
