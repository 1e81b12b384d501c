// The depth-class descriptors. A mode switch leaves scrdepth at 0, 8, 16, 24
// or 32; start-up leaves the device's bits per pixel, so every other value
// has a descriptor too: the depths between the classes store points as the
// class below or above them does, but read nothing back, and they keep the
// row sizes of the test "below 16, 16, above 16".
#include "graphics/depth.h"

#include "graphics/depth_routines.h"

namespace fbrt {

namespace {

using namespace routines;
using stores::Blend32;
using stores::Opaque32;
using stores::Plain;
using stores::Xor8;

using Byte8 = Plain<std::uint8_t>;
using Word16 = Plain<std::uint16_t>;

constexpr u32 kGrey = 0xFFAAAAAAu;  // opaque light grey
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kOpaqueBlack = 0xFF000000u;

// Line patterns: bits 8-15 below 16 bits per pixel, bits 24-31 from 16 to
// 24, none where the top byte is an opacity.
constexpr u32 kLowPattern = 8, kHighPattern = 24;

template <class S, bool kReads>
constexpr DepthClass make(u32 row_bytes, u32 pattern_shift, u32 pattern_mask, bool palette,
                          u32 reset_attribute, TextColours (*decode)(u32)) {
  using R = Routines<S, kReads>;
  constexpr u32 point_bytes = sizeof(typename S::Pixel);
  constexpr bool blends = S::kind == Store::blend32;
  return DepthClass{
      .row_bytes = row_bytes,
      .point_bytes = point_bytes,
      .read_bytes = kReads ? point_bytes : 0,
      .widest_bytes = row_bytes > point_bytes ? row_bytes : point_bytes,
      .pattern_shift = pattern_shift,
      .pattern_mask = pattern_mask,
      .palette = palette,
      .blends = blends,
      .reset_attribute = reset_attribute,
      // White is register 31 of the default palette, or every bit of a
      // direct colour. Black is 0, except where the top byte of a colour is
      // its opacity: there 0 would leave the outline unseen.
      .pointer_fill = palette ? 31u : kWhite,
      .pointer_outline = blends ? kOpaqueBlack : 0u,
      .decode = decode,
      .store = R::store,
      .run = R::run,
      .pull = R::pull,
      .walk = R::walk,
      .glyph = R::glyph,
      .glyph_row = R::glyph_row,
  };
}

using attribute::attr16_nibbles;
using attribute::bytes;
using attribute::halves;
using attribute::nibbles;
using attribute::on_black;

// clang-format off
// The store, whether a read gives the pixel; row bytes, the dash pattern's
// shift and mask, palette colours, the text device's reset attribute, the
// attribute's decoding.
constexpr DepthClass kClass0  = make<Xor8, true>     (1, kLowPattern,  255, true,  7,     nibbles);
constexpr DepthClass kBelow8  = make<Xor8, false>    (1, kLowPattern,  255, true,  7,     nibbles);
constexpr DepthClass kClass8  = make<Byte8, true>    (1, kLowPattern,  255, true,  7,     bytes);
constexpr DepthClass kBelow16 = make<Word16, false>  (1, kLowPattern,  255, false, 7,     halves);
constexpr DepthClass kClass16 = make<Word16, true>   (2, kHighPattern, 255, false, 7,     attr16_nibbles);
constexpr DepthClass kBelow24 = make<Word16, false>  (4, kHighPattern, 255, false, kGrey, halves);
constexpr DepthClass kClass24 = make<Opaque32, true> (4, kHighPattern, 255, false, kGrey, on_black);
constexpr DepthClass kAbove24 = make<Blend32, false> (4, 0,            0,   false, kGrey, on_black);
constexpr DepthClass kClass32 = make<Blend32, true>  (4, 0,            0,   false, kGrey, on_black);
// clang-format on

}  // namespace

const DepthClass& depth_class(u32 depth) {
  if (depth == 0) return kClass0;
  if (depth < 8) return kBelow8;
  if (depth == 8) return kClass8;
  if (depth < 16) return kBelow16;
  if (depth == 16) return kClass16;
  if (depth < 24) return kBelow24;
  if (depth == 24) return kClass24;
  if (depth == 32) return kClass32;
  return kAbove24;
}

namespace detail {
ChosenClass chosen_class = {16, &kClass16};
}  // namespace detail

const DepthClass& choose_depth_class() {
  const u32 depth = dseg.scrdepth;
  const DepthClass& cls = depth_class(depth);
  detail::chosen_class = {depth, &cls};
  return cls;
}

}  // namespace fbrt
