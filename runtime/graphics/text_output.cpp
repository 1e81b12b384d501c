// Character output of the graphics text device: the font chosen by the
// device number's selector bits, carriage return and line feed, and every
// other code drawn as its glyph at the pen.
#include <fbrt/intrinsics.h>

#include "devices/devices.h"
#include "graphics/attribute.h"
#include "graphics/plot.h"
#include "graphics/text.h"

namespace fbrt {

namespace {

struct OutputFont {
  Addr glyphs = 0;
  i32 height = 0;
};

// Bits 8-9 of the device number: 0 chooses by screen height (the large font
// only above 352 rows), 1 the 8x8 font, 2 and 3 the 8x14 font.
OutputFont output_font() {
  switch ((static_cast<u32>(dseg.nowdev) >> 8) & 3u) {
    case 0:
      if (dseg.scrheight <= 200) return {dseg.pfont8, 8};
      if (dseg.scrheight <= 352) return {dseg.pfont14, 14};
      return {dseg.pfont16, dseg.fontheight6};
    case 1:
      return {dseg.pfont8, 8};
    default:
      return {dseg.pfont14, 14};
  }
}

// One glyph with its top-left pixel at (x0, y0), each pixel through the
// point operation (without its pen update: the pen is set after the glyph).
// With distinct colours every pixel of the cell is drawn; with equal ones
// only the set pixels, with bit 7 added, which at class 0 makes the point
// operation combine by exclusive-or.
void draw_glyph(const std::uint8_t* glyph, i32 h, i32 x0, i32 y0, TextColours colours) {
  const u32 fg = colours.foreground;
  const u32 bg = colours.background;
  if (colours.foreground != colours.background) {
    for (i32 r = 0; r < h; ++r) {
      const u32 bits = glyph[r];
      const i32 y = plus(y0, r);
      for (i32 k = 0; k < 8; ++k) plot(plus(x0, k), y, (bits << k) & 0x80u ? fg : bg);
    }
    return;
  }
  const u32 ink = fg | 0x80u;
  for (i32 r = 0; r < h; ++r) {
    const u32 bits = glyph[r];
    const i32 y = plus(y0, r);
    for (i32 k = 0; k < 8; ++k)
      if ((bits << k) & 0x80u) plot(plus(x0, k), y, ink);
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
    dseg.penx = times(8, dseg.windx0);
    return 0;
  }
  if (c == 10) {
    new_line(h, colours.background);
    return 0;
  }
  if (dseg.penx > times(8, dseg.windx1)) {
    if (dseg.windmode == 2) return 0;
    if (dseg.windmode == 1)
      dseg.penx = times(8, dseg.windx0);
    else
      new_line(h, colours.background);
  }
  if (dseg.peny > times(dseg.windy1, h) && dseg.windmode == 2) return 0;
  dseg.penx0 = dseg.penx;
  dseg.peny0 = dseg.peny;
  const Addr glyph = font.glyphs + c * static_cast<u32>(h);
  draw_glyph(ptr<std::uint8_t>(glyph), h, dseg.penx0, dseg.peny0, colours);
  dseg.penx = plus(dseg.penx0, 8);
  dseg.peny = dseg.peny0;
  return 0;
}

}  // namespace fbrt
