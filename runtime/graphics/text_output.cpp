// Character output of the graphics text device: the font chosen by the
// device number's selector bits, carriage return and line feed, and every
// other code drawn as its glyph at the pen.
#include <fbrt/intrinsics.h>

#include <algorithm>

#include "graphics/attribute.h"
#include "graphics/depth.h"
#include "graphics/font_height.h"
#include "graphics/text.h"
#include "graphics/textdev.h"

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
void draw_glyph(const DepthClass& cls, Addr glyph, i32 h, i32 x0, i32 y0, TextColours colours) {
  if (h <= 0) return;
  GlyphCell g;
  g.bits = glyph;
  g.both = colours.foreground != colours.background;
  g.foreground = g.both ? colours.foreground : colours.foreground | 0x80u;
  g.background = colours.background;
  const auto ux = static_cast<u32>(x0), uy = static_cast<u32>(y0), uh = static_cast<u32>(h);
  // Text inside the screen, the usual case: the whole cell.
  if (dseg.scrwidth >= 8 && ux <= dseg.scrwidth - 8 && uh <= dseg.scrheight2 &&
      uy <= dseg.scrheight2 - uh) [[likely]] {
    g.rows = uh;
    g.columns = 8;
    g.x = ux;
    g.y = uy;
    return cls.glyph(g);
  }
  const Pieces rows = wrapped_inside(uy, uh, dseg.scrheight2);
  const Pieces columns = wrapped_inside(ux, 8, dseg.scrwidth);
  for (const Piece& r : rows.pieces) {
    for (const Piece& c : columns.pieces) {
      if (r.count == 0 || c.count == 0) continue;
      g.row0 = r.start;
      g.rows = r.count;
      g.first_bit = c.start;
      g.columns = c.count;
      g.x = ux + c.start;
      g.y = uy + r.start;
      cls.glyph(g);
    }
  }
}

// What every character of a text written through the device shares: the
// font and cell height of the selector, the decoded attribute, the screen's
// depth class. Each is taken from the run-state record.
struct Output {
  OutputFont font;
  TextColours colours;
  const DepthClass* cls;
};

Output output() {
  const OutputFont font = output_font();
  const DepthClass& cls = screen_class();
  return {font, cls.decode(dseg.attrib), &cls};
}

// The character output's steps for byte c.
void put_char(u32 c, const Output& o) {
  const i32 h = o.font.height;
  dseg.fontheight = h;
  if (c == 13) {
    dseg.penx = wrap_mul(8, dseg.windx0);
    return;
  }
  if (c == 10) return new_line(h, o.colours.background);
  if (dseg.penx > wrap_mul(8, dseg.windx1)) {
    if (dseg.windmode == 2) return;
    if (dseg.windmode == 1)
      dseg.penx = wrap_mul(8, dseg.windx0);
    else
      new_line(h, o.colours.background);
  }
  if (dseg.peny > wrap_mul(dseg.windy1, h) && dseg.windmode == 2) return;
  const i32 x0 = dseg.penx, y0 = dseg.peny;
  dseg.penx0 = x0;
  dseg.peny0 = y0;
  draw_glyph(*o.cls, o.font.glyphs + c * static_cast<u32>(h), h, x0, y0, o.colours);
  dseg.penx = wrap_add(x0, 8);
  dseg.peny = y0;
}

// Whether drawing can reach the run-state record: only when the
// application has placed the screen over it (framebuf and the geometry lie
// in application memory). Pixel number n is at framebuf + n x bytes,
// wrapping at 2^32, for n below scrwidth x scrheight2; every pixel is
// taken as four bytes, the widest.
bool draws_over_run_state() {
  const std::uint64_t bytes = std::uint64_t{dseg.scrwidth} * dseg.scrheight2 * 4;
  const Addr record = addr(&dseg);
  if (bytes >= (std::uint64_t{1} << 32) - sizeof(Dseg)) return true;
  // The record's first byte from the screen's, and the screen's from the
  // record's, each wrapping round.
  return Addr{record - dseg.framebuf} < bytes || Addr{dseg.framebuf - record} < sizeof(Dseg);
}

}  // namespace

std::int32_t chout6(std::int32_t character) {
  put_char(static_cast<u32>(character) & 255u, output());
  return 0;
}

namespace {

// The glyphs of the characters from `text` on that are drawn in place, one
// after the other along the pen's row: each is neither a line end nor
// discarded, wraps no line and lies whole inside the drawable area. Draws
// them and leaves the run state as the character output leaves it after
// them; returns how many there were (0: the first character takes the
// character output's own steps).
u32 glyphs_in_place(Addr text, const Output& o) {
  const i32 h = o.font.height;
  const i32 x = dseg.penx, y = dseg.peny;
  const i32 last = wrap_mul(8, dseg.windx1);
  if (h <= 0 || x < 0 || x > last) return 0;
  if (y > wrap_mul(dseg.windy1, h) && dseg.windmode == 2) return 0;
  const auto ux = static_cast<u32>(x), uy = static_cast<u32>(y), uh = static_cast<u32>(h);
  if (dseg.scrwidth < 8 || ux > dseg.scrwidth - 8) return 0;
  if (uh > dseg.scrheight2 || uy > dseg.scrheight2 - uh) return 0;
  GlyphRow r;
  r.text = text;
  r.font = o.font.glyphs;
  r.height = uh;
  r.x = ux;
  r.y = uy;
  r.last_x = std::min(static_cast<u32>(last), dseg.scrwidth - 8);
  r.both = o.colours.foreground != o.colours.background;
  r.foreground = r.both ? o.colours.foreground : o.colours.foreground | 0x80u;
  r.background = o.colours.background;
  const u32 n = o.cls->glyph_row(r);
  if (n == 0) return 0;
  dseg.fontheight = h;
  dseg.penx0 = static_cast<i32>(ux + 8 * (n - 1));
  dseg.peny0 = y;
  dseg.penx = static_cast<i32>(ux + 8 * n);
  dseg.peny = y;
  return n;
}

}  // namespace

void text_out6(Addr text) {
  // The choices of the first character hold for the whole text, unless the
  // screen lies over the record that they are made from: then each
  // character makes them again, as chout6 does.
  if (draws_over_run_state()) {
    for (Addr a = text;; ++a) {
      const std::uint8_t b = peek8(a);
      if (b == 0 || b == 0xA0) return;
      chout6(b);
    }
  }
  const Output o = output();
  for (Addr a = text;;) {
    const std::uint8_t b = peek8(a);
    if (b == 0 || b == 0xA0) return;
    if (b != 10 && b != 13) {
      if (const u32 n = glyphs_in_place(a, o)) {
        a += n;
        continue;
      }
    }
    put_char(b, o);
    ++a;
  }
}

}  // namespace fbrt
