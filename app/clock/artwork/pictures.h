// The tube picture and the ten digit pictures, drawn procedurally.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace artgen {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices row by row, 0 transparent
  std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }
};

inline constexpr int kTubeWidth = 67, kTubeHeight = 150;
inline constexpr int kDigitWidth = 48, kDigitHeight = 44;
// The numeral window's top-left corner in the tube picture.
inline constexpr int kWindowX = 10, kWindowY = 55;
inline constexpr int kTransparentPixels = 2054;

// The inside of the numeral window with numeral n lit.
Picture digit_picture(int n);
// The tube, holding the picture of the numeral 1 in its window.
Picture tube_picture();

}  // namespace artgen
