// The glyph tables of the three built-in fonts, generated at build time by
// tools/fontgen from the console fonts (code page 437 order, one byte per
// pixel row from the top, bit 7 the leftmost pixel).
#pragma once

#include <cstdint>

namespace fbrt {

extern const std::uint8_t font8_data[256 * 8];
extern const std::uint8_t font14_data[256 * 14];
extern const std::uint8_t font16_data[256 * 16];

}  // namespace fbrt
