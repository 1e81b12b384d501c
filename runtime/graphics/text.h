// The pieces of the graphics text device that its files share. Cells are 8
// pixels wide and h pixels high; windows are measured in cells.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/dseg.h"
#include "core/wrap.h"

namespace fbrt {

// A run of pixel coordinates [from, to) cut to [0, limit). The runs and
// copies that draw text store without a clip of their own: only the part
// inside the drawable area may reach them.
struct Span {
  i32 from = 0;
  i32 to = 0;
};
inline Span clip(std::int64_t from, std::int64_t to, u32 limit) {
  from = std::max<std::int64_t>(from, 0);
  to = std::min<std::int64_t>(to, limit);
  if (to < from) to = from;
  return {static_cast<i32>(from), static_cast<i32>(to)};
}

// The r in [0, n) for which (from + r), wrapped at 2^32 as 32-bit
// coordinates are, lies in [0, limit): at most two runs of consecutive r,
// the second only where the coordinate wraps round to 0 inside the run.
struct Piece {
  u32 start = 0;
  u32 count = 0;
};
struct Pieces {
  Piece pieces[2];
};
inline Pieces wrapped_inside(u32 from, u32 n, u32 limit) {
  const auto run = [n, limit](std::uint64_t start) {
    if (start >= n) return Piece{};
    return Piece{static_cast<u32>(start),
                 static_cast<u32>(std::min<std::uint64_t>(n, start + limit) - start)};
  };
  const std::uint64_t wraps_at = from == 0 ? 0 : (std::uint64_t{1} << 32) - from;
  if (limit == 0) return {};
  if (from >= limit) return {{run(wraps_at), Piece{}}};
  const Piece first{0, static_cast<u32>(std::min<std::uint64_t>(n, limit - from))};
  return {{first, from == 0 ? Piece{} : run(wraps_at)}};
}

// Sets every pixel of columns [x0, x1) and rows [y0, y1) to colour with the
// point operation.
void fill_area(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, u32 colour);

// The new-line steps for a cell height h: back to the window's first column
// one row down, then scroll, wrap or stay below the window as the window
// mode says; background fills the row a scroll uncovers.
void new_line(i32 h, u32 background);

// Writes the bytes of `text` through the device's character output, up to
// and not including the first byte 0 or 0xA0: what chout6 does for each
// of them, with the font and colours chosen once.
void text_out6(Addr text);

}  // namespace fbrt
