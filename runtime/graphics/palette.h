// The default 256-colour palette and the colour of text attributes.
#pragma once

#include "core/dseg.h"

namespace fbrt {

// Fills the default palette (registers 0-255, each component level x 256)
// and its addresses.
void build_default_palette(PalStruc& p);

}  // namespace fbrt
