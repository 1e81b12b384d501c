// Clearing page 0.
#include <algorithm>
#include <cstring>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "graphics/screen.h"

extern "C" void intr40() {
  using namespace fbrt;
  const std::size_t row = std::size_t{dseg.scrwidth} * bytes_per_pixel(dseg.scrdepth);
  // Rows follow the device's line length, which may exceed the pixels of a
  // row; the rows cleared stay inside the drawable area (and so inside the
  // mapping) even when the device reported a longer line than drawing uses.
  // A line shorter than a row (the device kept an old geometry that it
  // refused to change) would clear overlapping rows over and over, so the
  // rows are then a row apart, as drawing has them.
  const std::size_t pitch = std::max<std::size_t>(dseg.bytesPerLine, row);
  const std::size_t drawable = row * dseg.scrheight2;
  std::size_t rows = dseg.scrheight;
  if (row == 0 || row > drawable) {
    rows = 0;
  } else if (rows > (drawable - row) / pitch + 1) {
    rows = (drawable - row) / pitch + 1;
  }
  std::byte* p = ptr(dseg.framebuf);
  for (std::size_t r = 0; r < rows; ++r, p += pitch) std::memset(p, 0, row);
  dseg.penx = 0;
  dseg.peny = 0;
}
