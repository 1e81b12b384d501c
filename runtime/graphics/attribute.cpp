#include "graphics/attribute.h"

#include <array>

#include "core/dseg.h"

namespace fbrt {

namespace {

// The 16 standard colours as 5:6:5 pixels for text at class 16.
constexpr std::array<std::uint16_t, 16> attr16 = {
    0x0000, 0x0015, 0x0540, 0x0555, 0xA800, 0xA815, 0xAAA0, 0xAD55,
    0x52AA, 0x52BF, 0x57EA, 0x57FF, 0xFAAA, 0xFABF, 0xFFEA, 0xFFFF,
};

}  // namespace

TextColours decode_attribute(std::uint32_t a) {
  const std::uint32_t depth = dseg.scrdepth;
  if (depth < 8) return {a & 15u, (a & 0xF0u) >> 4};
  if (depth == 8) return {a, a >> 8};
  if (depth == 16) return {attr16[a & 15u], attr16[(a >> 4) & 15u]};
  if (depth >= 24) return {a, 0};
  return {a, a >> 16};
}

}  // namespace fbrt
