// The three built-in fonts (8x8, 8x14, 8x16), 256 glyphs each, one byte per
// pixel row with bit 7 the leftmost pixel.
#pragma once

#include "core/dseg.h"

namespace fbrt {

// Fills the font tables of the static storage.
void load_fonts(Statics& s);

}  // namespace fbrt
