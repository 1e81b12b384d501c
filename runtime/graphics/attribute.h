// A text attribute as the foreground and background pixel values of a depth
// class: the one decoding that character drawing, window clearing and
// highlighting share.
#pragma once

#include <cstdint>

#include "core/dseg.h"

namespace fbrt {

struct TextColours {
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
};

// The decodings of the depth classes (the screen's is chosen by its
// descriptor, graphics/depth.h): at class 0 and 16 the attribute is
// background x 16 + foreground (class 16 through attr16), at class 8
// background x 256 + foreground, at 24 and above the foreground itself on
// 0; the depths between the classes take the background from bits 16 up.
namespace attribute {
TextColours nibbles(std::uint32_t a);
TextColours bytes(std::uint32_t a);
TextColours attr16_nibbles(std::uint32_t a);
TextColours on_black(std::uint32_t a);
TextColours halves(std::uint32_t a);
}  // namespace attribute

// Decodes by the screen's depth class.
TextColours decode_attribute(std::uint32_t attribute);

// The text attribute of the graphics text device, in dseg.attrib.
inline void set_attribute(std::uint32_t attribute) { dseg.attrib = attribute; }

}  // namespace fbrt
