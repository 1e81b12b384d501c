/*
 * Allocates zeroed pixel memory for two pages and points the screen fields of dseg at it.
 */
#include "support/screen.h"

#include <cstring>

#include "core/dseg.h"
#include "core/window.h"

namespace fbrt::test {

Addr fake_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  const std::uint32_t bpp = depth < 16 ? 1 : depth == 16 ? 2 : 4;
  const std::size_t bytes = std::size_t{width} * height * 2 * bpp;
  // One screen exists at a time: each call frees the previous one, so addresses from an earlier
  // call must not be used again.
  static Addr memory = 0;
  if (memory) window::block_free(memory);
  memory = window::block_alloc(bytes);
  std::memset(ptr(memory), 0, bytes);
  dseg.framebuf = memory;
  dseg.scrwidth = width;
  dseg.scrheight = height;
  dseg.scrheight2 = 2 * height;
  dseg.scrdepth = depth;
  dseg.bytesPerLine = width * bpp;
  dseg.fontheight = dseg.fontheight6 = height <= 200 ? 8 : height <= 352 ? 14 : 16;
  return memory;
}

}  // namespace fbrt::test
