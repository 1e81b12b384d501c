// Allegro 4's side of the peer comparison: memory bitmaps drawn with
// putpixel, hline, line and fastline, clear_bitmap, blit and textout_ex, with no system driver
// (nothing is shown).
#include <allegro.h>

#include <cerrno>
#include <cstring>

#include "peers.h"

namespace peers {

namespace {

// Keeps one bitmap per depth for the whole run, so every contender at a depth shares it and must
// prepare it before drawing. Any depth other than 8 uses the b32 slot, and the first such request
// fixes that slot's depth.
BITMAP* screen_bitmap(int bits) {
  static BITMAP* b8 = nullptr;
  static BITMAP* b32 = nullptr;
  BITMAP*& b = bits == 8 ? b8 : b32;
  if (!b) {
    // A static initialiser, so the library is installed once, whichever depth is asked for first,
    // and before the first bitmap is created.
    static const bool installed = install_allegro(SYSTEM_NONE, &errno, atexit) == 0;
    (void)installed;
    b = create_bitmap_ex(bits, kWidth, kHeight);
  }
  return b;
}

// Packs the rows with no gaps: at 32 bits, row y starts at byte kWidth * 4 * y. Rows are read
// through b->line, so nothing is assumed about how Allegro spaces them.
Pixels pixels_of(BITMAP* b) {
  const int bytes = bitmap_color_depth(b) / 8;
  Pixels out(std::size_t{kWidth} * kHeight * bytes);
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(out.data() + std::size_t{kWidth} * bytes * y, b->line[y], kWidth * bytes);
  return out;
}

// The callbacks look the bitmap up when they run, so building a contender allocates nothing.
Contender on_bitmap(int bits, std::string how, std::function<void(BITMAP*)> draw,
                    std::function<void(BITMAP*)> also_prepare = nullptr) {
  return {"Allegro 4", std::move(how),
          [bits, also_prepare] {
            // The clear comes first so that also_prepare can lay its own background over it.
            // Calling an empty std::function throws, hence the test.
            clear_bitmap(screen_bitmap(bits));
            if (also_prepare) also_prepare(screen_bitmap(bits));
          },
          [bits, draw] { draw(screen_bitmap(bits)); },
          [bits] { return pixels_of(screen_bitmap(bits)); }};
}

// At 32 bits the top byte is set, so 0x123456 becomes 0xFF123456; at 8 bits the value is a palette
// index and passes unchanged.
int opaque(int bits, std::uint32_t c) { return static_cast<int>(bits == 8 ? c : c | 0xFF000000u); }

std::vector<Contender> lines(int bits, std::uint32_t c, bool diagonal) {
  const int colour = opaque(bits, c);
  if (!diagonal)
    return {on_bitmap(bits, "hline", [colour](BITMAP* b) {
      for (int y = 0; y < kHeight; ++y) hline(b, 0, y, kWidth - 1, colour);
    })};
  return {on_bitmap(bits, "line",
                    [colour](BITMAP* b) { line(b, 0, 0, kWidth - 1, kHeight - 1, colour); }),
          on_bitmap(bits, "fastline",
                    [colour](BITMAP* b) { fastline(b, 0, 0, kWidth - 1, kHeight - 1, colour); })};
}

template <class Colour>
Contender points(int bits, Colour point_colour) {
  return on_bitmap(bits, "putpixel", [bits, point_colour](BITMAP* b) {
    every_point([b, bits](int x, int y, std::uint32_t c) { putpixel(b, x, y, opaque(bits, c)); },
                point_colour);
  });
}

// The 8x8 font of fbrt as an Allegro font: the printable characters in a
// grid of cells bordered in colour 255, glyph pixels in colour 1 on 0.
FONT* font8() {
  // Cells are 9 apart, 8 for the glyph and 1 for the border. 'A' (65) has c = 33, so column 1, row
  // 2, and its glyph starts at x 10, y 19. Creating bitmaps here needs Allegro installed, which
  // holds because draw callbacks receive theirs from screen_bitmap.
  static FONT* f = [] {
    constexpr int kPerRow = 16, kCell = 9;
    BITMAP* grid = create_bitmap_ex(8, kPerRow * kCell + 1, 6 * kCell + 1);
    clear_to_color(grid, 255);
    for (int c = 0; c < 95; ++c) {
      const int x0 = 1 + (c % kPerRow) * kCell, y0 = 1 + (c / kPerRow) * kCell;
      const std::uint8_t* rows = font8_glyph(static_cast<unsigned char>(32 + c));
      // Bit 7 of a row byte is the leftmost pixel.
      for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) putpixel(grid, x0 + k, y0 + r, (rows[r] << k) & 0x80 ? 1 : 0);
    }
    FONT* font = grab_font_from_bitmap(grid);
    destroy_bitmap(grid);
    return font;
  }();
  return f;
}

BITMAP* picture() {
  static BITMAP* p = [] {
    BITMAP* b = create_bitmap_ex(8, kPictureSize, kPictureSize);
    for (int y = 0; y < kPictureSize; ++y)
      for (int x = 0; x < kPictureSize; ++x) b->line[y][x] = picture_byte(x, y);
    return b;
  }();
  return p;
}

}  // namespace

std::vector<Contender> allegro_contenders(Work w) {
  switch (w) {
    case Work::hlines8:
      return lines(8, kLineColour8, false);
    case Work::hlines32:
      return lines(32, kLineColour32, false);
    case Work::diagonal8:
      return lines(8, kLineColour8, true);
    case Work::diagonal32:
      return lines(32, kLineColour32, true);
    case Work::points8:
      return {points(8, point_colour8)};
    case Work::points32:
      return {points(32, point_colour32)};
    case Work::glyphs8:
      return {on_bitmap(8, "textout_ex", [](BITMAP* b) {
        char row[kTextColumns + 1];
        for (int r = 0; r < kTextRows; ++r) {
          for (int c = 0; c < kTextColumns; ++c) row[c] = text_char(r, c);
          row[kTextColumns] = 0;
          textout_ex(b, font8(), row, 0, r * 8, kTextForeground, kTextBackground);
        }
      })};
    case Work::clear8:
      // The preparation fills with 7 because on_bitmap has already cleared to 0, and a second
      // clear would change nothing.
      return {on_bitmap(
          8, "clear_bitmap", [](BITMAP* b) { clear_bitmap(b); },
          [](BITMAP* b) { clear_to_color(b, 7); })};
    case Work::picture8:
      return {on_bitmap(8, "blit", [](BITMAP* b) {
        blit(picture(), b, 0, 0, kPictureX, kPictureY, kPictureSize, kPictureSize);
      })};
    case Work::clock_pass8:
      // The clock draws its numerals point by point, skipping register 0.
      return {on_bitmap(
          8, "putpixel",
          [](BITMAP* b) { clock_pass_points([b](int x, int y, int c) { putpixel(b, x, y, c); }); },
          [](BITMAP* b) {
            // The saved face is packed at one byte a pixel, so each row is copied to its own line
            // pointer.
            const Pixels& face = clock_face();
            for (int y = 0; y < kHeight; ++y)
              std::memcpy(b->line[y], face.data() + y * kWidth, kWidth);
          })};
  }
  // Reached only by a value outside the cases above; the caller gets no contenders.
  return {};
}

}  // namespace peers
