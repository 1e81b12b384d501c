// The font that text on a screen takes when nothing asks for another: the
// larger the screen, the taller the cells, so that about 25 rows fit.
#pragma once

#include <cstdint>

namespace fbrt {

enum class FontSize { small, medium, large };

// 8x8 up to 200 rows, 8x14 up to 352, the large font (8x16 unless the
// application installed another) above.
constexpr FontSize font_size_for(std::uint32_t rows) {
  return rows <= 200 ? FontSize::small : rows <= 352 ? FontSize::medium : FontSize::large;
}

// The height of that font as a mode switch sets it, the built-in large one.
constexpr std::int32_t font_height_for(std::uint32_t rows) {
  switch (font_size_for(rows)) {
    case FontSize::small:
      return 8;
    case FontSize::medium:
      return 14;
    case FontSize::large:
      break;
  }
  return 16;
}

}  // namespace fbrt
