// The picture fbvnc serves: 0x00RRGGBB pixels, rows of `width`. A source's
// rows in its own format are turned into these, and laid over the picture
// so that only the rectangles that changed are sent again.
#pragma once

#include <linux/fb.h>

#include <cstdint>
#include <vector>

#include "console_screen.h"

namespace fbvnc {

// A colour map of 256 entries, 16-bit components as the kernel keeps them.
struct ColourMap {
  const std::uint16_t* red;
  const std::uint16_t* green;
  const std::uint16_t* blue;
};

// Converts `var.xres` pixels of a source row in the format `var` describes
// (8 bits through `map`, else the reported bit fields) into `out`.
void convert_row(const std::uint8_t* row, const fb_var_screeninfo& var, const ColourMap& map,
                 std::uint32_t* out);

// Lays rows [top, bottom) of `fresh` (rows of `width`, row `top` first)
// over the same rows of `picture` and returns the rectangles that changed,
// one for each band of 16 rows that changed at all, as wide as its changes.
std::vector<Rect> lay_over(std::uint32_t* picture, const std::uint32_t* fresh, std::uint32_t width,
                           std::uint32_t top, std::uint32_t bottom);

}  // namespace fbvnc
