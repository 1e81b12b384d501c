// Video modes: the mode table and setting a screen geometry.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace fbrt {

struct VideoMode {
  std::int32_t mode;
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;  // depth class
};

// The row for a mode number; every number not in the table gets the last
// row (mode -1, 640x480 at class 8).
const VideoMode& find_mode(std::int32_t mode);

// Sets a screen of the given geometry and depth class (intr84); with
// Show::console (mode 3) an emulated screen is not presented and the display
// goes back to the console.
void set_geometry(std::int32_t width, std::int32_t height, std::int32_t depth, display::Show show);

}  // namespace fbrt
