// SDL2's side of the peer comparison: a software surface drawn with the
// putpixel of SDL's documentation, SDL_FillRect and SDL_BlitSurface, and the
// software renderer on the same surface.
#include <SDL.h>

#include <cstring>

#include "peers.h"

namespace peers {

namespace {

// The putpixel of SDL's documentation, as a program using SDL writes it
// (with the casts this build's warnings ask for).
void putpixel(SDL_Surface* surface, int x, int y, Uint32 pixel) {
  int bpp = surface->format->BytesPerPixel;
  // Rows are pitch bytes apart, which may be more than the width needs. With a pitch of 2560 and 4
  // bytes a pixel, (10, 2) is at byte 5160. Nothing is clipped, so x and y must lie on the
  // surface.
  Uint8* p = (Uint8*)surface->pixels + y * surface->pitch + x * bpp;
  switch (bpp) {
    case 1:
      *p = (Uint8)pixel;
      break;
    case 2:
      *(Uint16*)p = (Uint16)pixel;
      break;
    case 3:
      p[0] = pixel & 0xff;
      p[1] = (pixel >> 8) & 0xff;
      p[2] = (pixel >> 16) & 0xff;
      break;
    case 4:
      *(Uint32*)p = pixel;
      break;
  }
}

// The 8-bit surfaces share one palette, a grey ramp: every register a colour
// of its own, so that the renderer's colours map back to the register.
SDL_Palette* palette() {
  // Built on the first call and kept for the rest of the process, so every 8-bit surface gets the
  // same palette object.
  static SDL_Palette* p = [] {
    SDL_Palette* pal = SDL_AllocPalette(256);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {Uint8(i), Uint8(i), Uint8(i), 255};
    SDL_SetPaletteColors(pal, colours, 0, 256);
    return pal;
  }();
  return p;
}

SDL_Surface* new_surface(int width, int height, int bits) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
      0, width, height, bits, bits == 8 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_ARGB8888);
  // A new indexed surface comes with a palette of its own. With the shared one on both sides, a
  // blit maps each register to itself and the bytes arrive unchanged.
  if (bits == 8) SDL_SetSurfacePalette(s, palette());
  return s;
}

// One screen per depth, made on first use and kept. The surface and renderer contenders of a depth
// both draw on it, so each has to prepare it before drawing.
SDL_Surface* screen(int bits) {
  static SDL_Surface* s8 = nullptr;
  static SDL_Surface* s32 = nullptr;
  SDL_Surface*& s = bits == 8 ? s8 : s32;
  if (!s) {
    SDL_Init(0);
    s = new_surface(kWidth, kHeight, bits);
  }
  return s;
}

SDL_Renderer* renderer(int bits) {
  static SDL_Renderer* r8 = nullptr;
  static SDL_Renderer* r32 = nullptr;
  SDL_Renderer*& r = bits == 8 ? r8 : r32;
  if (!r) r = SDL_CreateSoftwareRenderer(screen(bits));
  return r;
}

// At 8 bits the register becomes the grey of the same number: 0x2A is set as (42, 42, 42), which
// is palette entry 42. At 32 bits 0x336699 splits into red 0x33, green 0x66 and blue 0x99.
void colour(SDL_Renderer* r, int bits, Uint32 c) {
  if (bits == 8)
    SDL_SetRenderDrawColor(r, Uint8(c), Uint8(c), Uint8(c), 255);
  else
    SDL_SetRenderDrawColor(r, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255);
}

Pixels pixels_of(SDL_Surface* s) {
  const int bytes = s->format->BytesPerPixel;
  Pixels out(std::size_t{kWidth} * kHeight * bytes);
  // Copying row by row drops any padding at the end of the surface's rows, because the result must
  // hold exactly kWidth pixels per row to be compared.
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(out.data() + std::size_t{kWidth} * bytes * y, (Uint8*)s->pixels + y * s->pitch,
                kWidth * bytes);
  return out;
}

Contender on_surface(int bits, std::string how, std::function<void()> draw,
                     std::function<void()> also_prepare = nullptr) {
  return {"SDL2 surface", std::move(how),
          [bits, also_prepare] {
            // The clear comes first, so also_prepare can lay a different starting picture over it.
            // Both run outside the timed draw.
            SDL_FillRect(screen(bits), nullptr, 0);
            if (also_prepare) also_prepare();
          },
          std::move(draw), [bits] { return pixels_of(screen(bits)); }};
}

Contender on_renderer(int bits, std::string how, std::function<void(SDL_Renderer*)> draw) {
  return {"SDL2 renderer", std::move(how), [bits] { SDL_FillRect(screen(bits), nullptr, 0); },
          [bits, draw] {
            SDL_Renderer* r = renderer(bits);
            draw(r);
            // SDL queues render commands. Without the flush, drawing could be left over after the
            // timed part and the surface could be read back unfinished.
            SDL_RenderFlush(r);
          },
          [bits] { return pixels_of(screen(bits)); }};
}

// Surface writes store the raw pixel, so the alpha byte is added here: 0x336699 becomes
// 0xFF336699. That matches the alpha of 255 the renderer draws with. An 8-bit register stays as it
// is.
Uint32 opaque(int bits, Uint32 c) { return bits == 8 ? c : c | 0xFF000000u; }

std::vector<Contender> lines(int bits, Uint32 c, bool diagonal) {
  const Uint32 pixel = opaque(bits, c);
  std::vector<Contender> out;
  // SDL_FillRect covers only upright rectangles, so the diagonal has the renderer as its one
  // contender.
  if (!diagonal) {
    out.push_back(on_surface(bits, "SDL_FillRect", [bits, pixel] {
      for (int y = 0; y < kHeight; ++y) {
        SDL_Rect row{0, y, kWidth, 1};
        SDL_FillRect(screen(bits), &row, pixel);
      }
    }));
  }
  out.push_back(on_renderer(bits, "SDL_RenderDrawLine", [bits, c, diagonal](SDL_Renderer* r) {
    colour(r, bits, c);
    if (diagonal) {
      // SDL draws both end points of a line, hence the last column and row rather than the width
      // and height.
      SDL_RenderDrawLine(r, 0, 0, kWidth - 1, kHeight - 1);
      return;
    }
    for (int y = 0; y < kHeight; ++y) SDL_RenderDrawLine(r, 0, y, kWidth - 1, y);
  }));
  return out;
}

template <class Colour>
std::vector<Contender> points(int bits, Colour point_colour) {
  return {on_surface(bits, "putpixel",
                     [bits, point_colour] {
                       SDL_Surface* s = screen(bits);
                       // The surface is locked once around all the points, so the lock's cost is
                       // spread over 307,200 of them.
                       SDL_LockSurface(s);
                       every_point([s, bits](int x, int y,
                                             Uint32 c) { putpixel(s, x, y, opaque(bits, c)); },
                                   point_colour);
                       SDL_UnlockSurface(s);
                     }),
          on_renderer(bits, "SDL_RenderDrawPoint", [bits, point_colour](SDL_Renderer* r) {
            for (int y = 0; y < kHeight; ++y)
              for (int x = 0; x < kWidth; ++x) {
                // The colour differs from point to point, so it is set before each one and its
                // cost is part of the timing.
                colour(r, bits, point_colour(x, y));
                SDL_RenderDrawPoint(r, x, y);
              }
          })};
}

// The printable characters of the 8x8 font drawn once in the text's colours,
// side by side, blitted one cell at a time.
SDL_Surface* glyph_strip() {
  static SDL_Surface* s = [] {
    SDL_Surface* strip = new_surface(95 * 8, 8, 8);
    for (int c = 0; c < 95; ++c) {
      const std::uint8_t* rows = font8_glyph(static_cast<unsigned char>(32 + c));
      // The top bit of a font row is its leftmost pixel: a row of 0x41 puts the foreground at k =
      // 1 and k = 7 and the background at the other six.
      for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
          ((Uint8*)strip->pixels)[r * strip->pitch + c * 8 + k] =
              (rows[r] << k) & 0x80 ? kTextForeground : kTextBackground;
    }
    return strip;
  }();
  return s;
}

// Built once, in the first draw that needs it. Its bytes wrap at 256: at (100, 50), 300 + 350 =
// 650 is stored as 138.
SDL_Surface* picture() {
  static SDL_Surface* s = [] {
    SDL_Surface* p = new_surface(kPictureSize, kPictureSize, 8);
    for (int y = 0; y < kPictureSize; ++y)
      for (int x = 0; x < kPictureSize; ++x)
        ((Uint8*)p->pixels)[y * p->pitch + x] = picture_byte(x, y);
    return p;
  }();
  return s;
}

}  // namespace

std::vector<Contender> sdl_contenders(Work w) {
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
      return points(8, point_colour8);
    case Work::points32:
      return points(32, point_colour32);
    case Work::glyphs8:
      return {on_surface(8, "SDL_BlitSurface of glyph cells", [] {
        for (int r = 0; r < kTextRows; ++r)
          for (int c = 0; c < kTextColumns; ++c) {
            // Cells lie in the strip in character order from the space on: 'A' is 65, so its cell
            // starts at x = (65 - 32) * 8 = 264.
            SDL_Rect from{(text_char(r, c) - 32) * 8, 0, 8, 8};
            SDL_Rect to{c * 8, r * 8, 8, 8};
            SDL_BlitSurface(glyph_strip(), &from, screen(8), &to);
          }
      })};
    case Work::clear8: {
      // The screen starts out filled with 7 rather than 0, so a clear that did nothing would show
      // up when the pixels are compared.
      const auto fill = [] {
        for (int y = 0; y < kHeight; ++y)
          std::memset((Uint8*)screen(8)->pixels + y * screen(8)->pitch, 7, kWidth);
      };
      Contender surface = on_surface(
          8, "SDL_FillRect", [] { SDL_FillRect(screen(8), nullptr, 0); }, fill);
      Contender r = on_renderer(8, "SDL_RenderClear", [](SDL_Renderer* rr) {
        colour(rr, 8, 0);
        SDL_RenderClear(rr);
      });
      // on_renderer takes no extra preparation, so its clear to 0 is replaced. fill writes every
      // visible pixel and needs no clear before it.
      r.prepare = fill;
      return {surface, r};
    }
    case Work::picture8:
      return {on_surface(8, "SDL_BlitSurface", [] {
        SDL_Rect to{kPictureX, kPictureY, kPictureSize, kPictureSize};
        SDL_BlitSurface(picture(), nullptr, screen(8), &to);
      })};
    case Work::clock_pass8:
      // The clock draws its numerals point by point, skipping register 0.
      return {on_surface(
          8, "putpixel",
          [] {
            // Register 0 never reaches putpixel, so the face shows through the gaps in the
            // numerals.
            SDL_Surface* s = screen(8);
            SDL_LockSurface(s);
            clock_pass_points([s](int x, int y, Uint8 c) { putpixel(s, x, y, c); });
            SDL_UnlockSurface(s);
          },
          [] {
            // The face is laid down again before each sample, which removes the numerals of
            // earlier passes. Its rows are packed at kWidth bytes while the surface's are pitch
            // bytes apart, hence a copy per row.
            const Pixels& face = clock_face();
            for (int y = 0; y < kHeight; ++y)
              std::memcpy((Uint8*)screen(8)->pixels + y * screen(8)->pitch,
                          face.data() + y * kWidth, kWidth);
          })};
  }
  return {};
}

}  // namespace peers
