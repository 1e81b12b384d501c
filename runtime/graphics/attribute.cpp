/*
 * Splits a text attribute into two colours; decode_attribute uses the decoder that the screen's
 * depth class holds.
 */
#include "graphics/attribute.h"

#include "graphics/depth.h"
#include "graphics/palette.h"

namespace fbrt {

namespace attribute {
TextColours nibbles(std::uint32_t a) { return {a & 15u, (a & 0xF0u) >> 4}; }
// The foreground keeps its upper bits: 0x0107 gives 0x0107 on 1.
TextColours bytes(std::uint32_t a) { return {a, a >> 8}; }
TextColours attr16_nibbles(std::uint32_t a) { return {attr16[a & 15u], attr16[(a >> 4) & 15u]}; }
TextColours on_black(std::uint32_t a) { return {a, 0}; }
TextColours halves(std::uint32_t a) { return {a, a >> 16}; }
}  // namespace attribute

TextColours decode_attribute(std::uint32_t a) { return screen_class().decode(a); }

}  // namespace fbrt
