#include "graphics/attribute.h"

#include "core/dseg.h"
#include "graphics/palette.h"

namespace fbrt {

TextColours decode_attribute(std::uint32_t a) {
  const std::uint32_t depth = dseg.scrdepth;
  if (depth < 8) return {a & 15u, (a & 0xF0u) >> 4};
  if (depth == 8) return {a, a >> 8};
  if (depth == 16) return {attr16[a & 15u], attr16[(a >> 4) & 15u]};
  if (depth >= 24) return {a, 0};
  return {a, a >> 16};
}

}  // namespace fbrt
