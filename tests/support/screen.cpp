/*
 * Keeps a single block of pixel memory and points dseg's screen fields at it; each fake_screen
 * call frees the block of the one before, so an address it returned earlier must no longer be
 * used.
 */
#include "support/screen.h"

#include <cstring>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/font_height.h"
#include "graphics/screen.h"

namespace fbrt::test {

Addr fake_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  // Two pages: 64 by 48 at 2 bytes per pixel takes 64 * 48 * 2 * 2 = 12288 bytes.
  const std::size_t bytes = std::size_t{width} * height * 2 * bytes_per_pixel(depth);
  static Addr memory = 0;
  if (memory) window::block_free(memory);
  memory = window::block_alloc(bytes);
  std::memset(ptr(memory), 0, bytes);
  describe_screen(memory, width, height, depth);
  return memory;
}

void describe_screen(Addr memory, std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  dseg.framebuf = memory;
  dseg.scrwidth = dseg.xres = dseg.xvres = width;
  dseg.scrheight = dseg.yres = height;
  dseg.scrheight2 = dseg.yvres = 2 * height;
  dseg.scrdepth = dseg.pixbits = depth;
  dseg.bytesPerLine = width * bytes_per_pixel(depth);
  dseg.fontheight = dseg.fontheight6 = font_height_for(height);
}

}  // namespace fbrt::test
