// A text attribute as the foreground and background pixel values of the
// current depth class: the one decoding that character drawing, window
// clearing and highlighting share.
#pragma once

#include <cstdint>

namespace fbrt {

struct TextColours {
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
};

// Decodes by dseg.scrdepth: at class 0 and 16 the attribute is background x
// 16 + foreground (class 16 through attr16), at class 8 background x 256 +
// foreground, at 24 and above the foreground itself on 0; any other depth
// takes the background from bits 16 and up.
TextColours decode_attribute(std::uint32_t attribute);

}  // namespace fbrt
