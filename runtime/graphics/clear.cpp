// Clearing page 0.
#include <fbrt/intrinsics.h>

#include <algorithm>

#include "core/dseg.h"
#include "display/damage.h"
#include "graphics/depth.h"
#include "graphics/screen.h"

namespace fbrt {

void clear_page0() {
  const std::uint64_t row = std::uint64_t{dseg.scrwidth} * screen_class().row_bytes;
  // Rows follow the device's line length, which may exceed the pixels of a
  // row; the rows cleared stay inside the drawable area (and so inside the
  // mapping) even when the device reported a longer line than drawing uses.
  // A line shorter than a row (the device kept an old geometry that it
  // refused to change) would clear overlapping rows over and over, so the
  // rows are then a row apart, as drawing has them.
  const std::uint64_t pitch = std::max<std::uint64_t>(dseg.bytesPerLine, row);
  const std::uint64_t drawable = row * dseg.scrheight2;
  std::uint64_t rows = dseg.scrheight;
  if (row == 0 || row > drawable) {
    rows = 0;
  } else if (rows > (drawable - row) / pitch + 1) {
    rows = (drawable - row) / pitch + 1;
  }
  // Each row from its own 32-bit address, as every place in the screen is;
  // rows that follow each other with no gap are one run.
  const auto zero = first_clear_reads_first() ? zero_changed_pages : zero_bytes;
  const Addr at = dseg.framebuf;
  if (pitch == row) {
    zero(at, row * rows);
  } else {
    for (std::uint64_t r = 0; r < rows; ++r) zero(at + static_cast<u32>(r * pitch), row);
  }
  detail::changed_rows(0, static_cast<std::uint32_t>(rows));
  dseg.penx = 0;
  dseg.peny = 0;
}

}  // namespace fbrt

extern "C" void intr40() { fbrt::clear_page0(); }
