// What a depth class means to the drawing operations, in one descriptor per
// kind of scrdepth value: pixel sizes, how a point is stored and read, the
// dash pattern a line colour carries, the text colours of an attribute, the
// mouse pointer's colours and what the device is asked for. The screen's
// descriptor is chosen when the screen is placed (start-up and every mode
// switch); the drawing operations take their pixel routines from it.
#pragma once

#include <cstdint>

#include "core/dseg.h"
#include "graphics/attribute.h"

namespace fbrt {

// A line's walk through pixel memory from its first drawable point, every
// point of it inside the drawable area. The error term and its increments
// are those of the whole line at that point.
struct Walk {
  u32 x = 0, y = 0;    // the first point
  u32 last = 0;        // steps after the first point
  i32 sx = 1, sy = 1;  // direction of each axis
  bool x_major = true;
  std::int64_t error = 0, straight = 0, diagonal = 0;
  u32 pattern = 0;  // dash pattern as it stands at the first point
  u32 colour = 0;
};

// The drawable part of one glyph: `rows` rows of `columns` pixels from (x,
// y), taken from glyph rows row0.. and bits first_bit.. (bit 7 the leftmost
// pixel of a row of the font). With `both` every pixel is drawn, the set ones
// in the foreground and the clear ones in the background; otherwise only the
// set ones, in the foreground.
struct GlyphCell {
  Addr bits = 0;  // the glyph's first row byte
  u32 row0 = 0, rows = 0;
  u32 first_bit = 0, columns = 0;
  u32 x = 0, y = 0;
  u32 foreground = 0, background = 0;
  bool both = false;
};

// Glyphs side by side along a row of text, every cell of them whole inside
// the drawable area: the characters of the text at `text` in turn, the
// first with its top-left pixel at (x, y), each the next 8 pixels to the
// right, as long as the glyph's x is at most last_x and the character is
// not 0, 0xA0, 10 or 13. Glyph c's rows are the `height` bytes from font +
// c x height; colours as for a GlyphCell.
struct GlyphRow {
  Addr text = 0;
  Addr font = 0;
  u32 height = 0;
  u32 x = 0, y = 0;
  u32 last_x = 0;
  u32 foreground = 0, background = 0;
  bool both = false;
};

// How a point stores its colour: the low byte, or an exclusive-or with the
// old byte when bit 7 is set (class 0); the low byte (8); the low 16 bits;
// 24-bit colour made opaque (24); the blend (32). The four-byte stores come
// last.
enum class Store : std::uint8_t { xor8, byte8, word16, opaque32, blend32 };

struct DepthClass {
  // Bytes per pixel of a row, for the clear and the picture copy; also the
  // bits per pixel a mode switch asks of the device (8 times this).
  u32 row_bytes;
  // Bytes a point stores and a read fetches (0: a read gives 0), at pixel
  // number y x scrwidth + x.
  u32 point_bytes;
  u32 read_bytes;
  // The larger of the two: every drawable pixel must have this many bytes
  // behind it in the mapping.
  u32 widest_bytes;
  // A line colour's dash pattern: (colour >> shift) & mask.
  u32 pattern_shift, pattern_mask;
  // Colours are palette registers: a mode switch loads the default palette,
  // and the pointer's fill is register 31 (white in that palette).
  bool palette;
  // A point combines its colour with the old pixel, so a saved pixel is put
  // back by storing it as it was read.
  bool blends;
  u32 reset_attribute;  // the text device's attribute after a reset
  u32 pointer_fill, pointer_outline;
  TextColours (*decode)(u32 attribute);

  // Pixel routines; coordinates lie inside the drawable area. A single point
  // and read are made inline from `store` and `read_bytes` (graphics/plot.h).
  Store store;
  // `count` points of one colour from (x, y) to the right, as that many
  // single points would leave them.
  void (*run)(u32 x, u32 y, u32 count, u32 colour);
  // `count` points from (x, y) to the right, each of the value read at the
  // same column of row `from` (which lies in the drawable area): a scroll.
  void (*pull)(u32 x, u32 y, u32 from, u32 count);
  void (*walk)(const Walk& w);
  void (*glyph)(const GlyphCell& g);
  // Returns the number of glyphs drawn.
  u32 (*glyph_row)(const GlyphRow& r);
};

// The descriptor of any scrdepth value (after start-up the device's bits
// per pixel, after a mode switch one of 0, 8, 16, 24, 32).
const DepthClass& depth_class(u32 depth);

namespace detail {
struct ChosenClass {
  u32 depth;
  const DepthClass* cls;
};
extern ChosenClass chosen_class;
}  // namespace detail

// Chooses the screen's descriptor from dseg.scrdepth; new_screen() calls it
// for every screen placed.
const DepthClass& choose_depth_class();

// The screen's descriptor. scrdepth lies in the run-state record, which the
// application can write; drawing keeps following what it holds, at the cost
// of one comparison.
inline const DepthClass& screen_class() {
  const detail::ChosenClass& c = detail::chosen_class;
  if (c.depth != dseg.scrdepth) [[unlikely]]
    return choose_depth_class();
  return *c.cls;
}

// The same, or null when scrdepth has changed since the choice: for an
// operation called once per line, which then chooses again off its fast
// path and so keeps that free of a call.
inline const detail::ChosenClass* current_choice() {
  const detail::ChosenClass& c = detail::chosen_class;
  return c.depth == dseg.scrdepth ? &c : nullptr;
}

}  // namespace fbrt
