// Character output of the graphics text device: the font chosen by the
// device number's selector bits, carriage return and line feed, and every
// other code drawn as its glyph at the pen.
#include <fbrt/intrinsics.h>

#include "devices/devices.h"
#include "graphics/attribute.h"
#include "graphics/depth.h"
#include "graphics/font_height.h"
#include "graphics/text.h"

namespace fbrt {

namespace {

struct OutputFont {
  Addr glyphs = 0;
  i32 height = 0;
};

// The large font is the built-in 8x16 one or one the application installed
// (intr92); its height is fontheight6, which a mode switch sets back to 16.
OutputFont font_of(FontSize size) {
  switch (size) {
    case FontSize::small:
      return {dseg.pfont8, 8};
    case FontSize::medium:
      return {dseg.pfont14, 14};
    case FontSize::large:
      break;
  }
  return {dseg.pfont16, dseg.fontheight6};
}

// Bits 8-9 of the device number: 0 chooses by screen height, 1 the 8x8 font,
// 2 and 3 the 8x14 font.
OutputFont output_font() {
  switch ((static_cast<u32>(dseg.nowdev) >> 8) & 3u) {
    case 0:
      return font_of(font_size_for(dseg.scrheight));
    case 1:
      return font_of(FontSize::small);
    default:
      return font_of(FontSize::medium);
  }
}

// One glyph with its top-left pixel at (x0, y0), drawn as points would draw
// it (the pen is set after the glyph). With distinct colours every pixel of
// the cell is drawn; with equal ones only the set pixels, with bit 7 added,
// which at class 0 makes the point operation combine by exclusive-or. The
// cell is clipped once: its rows and columns are those whose 32-bit
// coordinates, wrapped as the point operation would be given them, lie in
// the drawable area.
void draw_glyph(Addr glyph, i32 h, i32 x0, i32 y0, TextColours colours) {
  if (h <= 0) return;
  const DepthClass& cls = screen_class();
  GlyphCell g;
  g.bits = glyph;
  g.both = colours.foreground != colours.background;
  g.foreground = g.both ? colours.foreground : colours.foreground | 0x80u;
  g.background = colours.background;
  const Pieces rows = wrapped_inside(static_cast<u32>(y0), static_cast<u32>(h), dseg.scrheight2);
  const Pieces columns = wrapped_inside(static_cast<u32>(x0), 8, dseg.scrwidth);
  for (const Piece& r : rows.pieces) {
    for (const Piece& c : columns.pieces) {
      if (r.count == 0 || c.count == 0) continue;
      g.row0 = r.start;
      g.rows = r.count;
      g.first_bit = c.start;
      g.columns = c.count;
      g.x = static_cast<u32>(x0) + c.start;
      g.y = static_cast<u32>(y0) + r.start;
      cls.glyph(g);
    }
  }
}

}  // namespace

std::int32_t chout6(std::int32_t character) {
  const OutputFont font = output_font();
  const i32 h = font.height;
  dseg.fontheight = h;
  const TextColours colours = decode_attribute(dseg.attrib);
  const auto c = static_cast<u32>(character) & 255u;
  if (c == 13) {
    dseg.penx = wrap_mul(8, dseg.windx0);
    return 0;
  }
  if (c == 10) {
    new_line(h, colours.background);
    return 0;
  }
  if (dseg.penx > wrap_mul(8, dseg.windx1)) {
    if (dseg.windmode == 2) return 0;
    if (dseg.windmode == 1)
      dseg.penx = wrap_mul(8, dseg.windx0);
    else
      new_line(h, colours.background);
  }
  if (dseg.peny > wrap_mul(dseg.windy1, h) && dseg.windmode == 2) return 0;
  dseg.penx0 = dseg.penx;
  dseg.peny0 = dseg.peny;
  const Addr glyph = font.glyphs + c * static_cast<u32>(h);
  draw_glyph(glyph, h, dseg.penx0, dseg.peny0, colours);
  dseg.penx = wrap_add(dseg.penx0, 8);
  dseg.peny = dseg.peny0;
  return 0;
}

}  // namespace fbrt
