/*
 * Lays out a six-tube clock face and redraws its numerals until a key is waiting. The state is
 * shared through one global frame, which must be built first; a screen size must be chosen before
 * the face is laid out. Layout leaves the numerals' row in Y, while every pass resets X and steps
 * it from tube to tube.
 */
#include "face.h"

#include <fbrt/intrinsics.h>

#include "artwork.h"

namespace tubeclock {

namespace {
fbrt::Addr global_frame = 0;

struct Choice {
  std::int32_t key, mode, width, height, shift;
};
// Only the 320-wide mode halves the pictures: face and border take 534 + 24 = 558 pixels, too wide
// for 320, but halved 267 + 24 = 291 fits.
constexpr Choice kChoices[] = {
    {'0', 0x13, 320, 200, 1},   {'1', 0x101, 640, 480, 0},   {'2', 0x103, 800, 600, 0},
    {'3', 0x105, 1024, 768, 0}, {'4', 0x107, 1280, 1024, 0},
};
}  // namespace

Globals& G() { return *fbrt::ptr<Globals>(global_frame); }

void EnterGlobals() {
  global_frame = fbrt::frame_enter(sizeof(Globals));
  // Has to precede the loop below, which stores through g.Digit.
  fbrt::mkarray({10}, 4, offsetof(Globals, Digit));
  Globals& g = G();
  g.Palette = palette_table.addr();
  for (std::int32_t n = 0; n < 10; ++n)
    fbrt::poke32(g.Digit + 4 * n, static_cast<std::int32_t>(digit_pictures[n].addr()));
  g.Cell = tube_picture.addr();
}

bool SelectMode(std::int32_t key) {
  for (const Choice& c : kChoices) {
    if (c.key != key) continue;
    Globals& g = G();
    g.Mode = c.mode;
    g.Width = c.width;
    g.Height = c.height;
    g.Shift = c.shift;
    return true;
  }
  return false;
}

void LoadPalette() {
  Globals& g = G();
  for (g.I = 0; g.I <= 255; ++g.I) {
    const fbrt::Addr e = g.Palette + 3 * static_cast<fbrt::Addr>(g.I);
    intr90(g.I, 4 * fbrt::peek8(e), 4 * fbrt::peek8(e + 1), 4 * fbrt::peek8(e + 2));
  }
}

void DrawFace() {
  Globals& g = G();
  g.FaceWidth = 534 >> g.Shift;
  g.FaceHeight = 200 >> g.Shift;
  g.X0 = sdivx(g.Width - g.FaceWidth, 2);
  g.Y0 = sdivx(g.Height - g.FaceHeight, 2);
  // The face box then covers all but a 12-pixel rim, so the border goes first.
  DrawBox(g.X0 - 12, g.Y0 - 12, g.FaceWidth + 24, g.FaceHeight + 24, 1);
  DrawBox(g.X0, g.Y0, g.FaceWidth, g.FaceHeight, 35);
  g.Y = g.Y0 + (30 << g.Shift);
  g.X = g.X0 + 33;
  for (g.I = 0; g.I <= 5; ++g.I) {
    DrawPicture(g.X, g.Y, g.Cell);
    g.X += 67;
    if (g.I == 1 || g.I == 3) g.X += 33;  // the gaps between the pairs
  }
  g.Y += 55;  // the numeral window lies 55 rows into the tube
}

void TimePass() {
  Globals& g = G();
  g.X = g.X0 + 33 + 10;
  ShowTime();
}

void TimeLoop(std::int32_t (*between_passes)()) {
  for (;;) {
    TimePass();
    // The key is looked for at once, so that a paced clock ends as soon.
    if (intr33() != 0) return;
    if (between_passes) between_passes();
  }
}

void DrawBox(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t colour) {
  for (std::int32_t j = y; j <= y + h - 1; ++j) {
    intr43(x, j);
    intr42(x + w - 1, j, colour);
  }
}

void DrawPicture(std::int32_t x, std::int32_t y, fbrt::Addr picture) {
  const std::int32_t shift = G().Shift;
  const std::int32_t w = fbrt::peek8(picture), h = fbrt::peek8(picture + 1);
  fbrt::Addr k = picture + 4;
  for (std::int32_t r = y; r <= y + h - 1; ++r)
    for (std::int32_t c = x; c <= x + w - 1; ++c) {
      const std::uint8_t index = fbrt::peek8(k++);
      // With a shift of 1, columns 100 and 101 both land on 50, and the last non-transparent pixel
      // stays.
      if (index != 0) intr41(c >> shift, r >> shift, index);
    }
}

void DrawTwoDigits(std::int32_t n) {
  Globals& g = G();
  DrawPicture(g.X, g.Y, static_cast<fbrt::Addr>(fbrt::peek32(g.Digit + 4 * sdivx(n, 10))));
  g.X += 67;
  // Repeated for its remainder, which intr2 then returns: 47 draws 4, then 7. The table holds ten
  // pictures, so n must be 0..99.
  sdivx(n, 10);
  DrawPicture(g.X, g.Y, static_cast<fbrt::Addr>(fbrt::peek32(g.Digit + 4 * intr2())));
  g.X += 67;
}

// The digit pictures contain no index 0, so a new numeral fully covers the old one without
// clearing.
void ShowTime() {
  Globals& g = G();
  const fbrt::Addr p = intr95();
  DrawTwoDigits(fbrt::peek8(p + 3));
  g.X += 33;
  DrawTwoDigits(fbrt::peek8(p + 4));
  g.X += 33;
  DrawTwoDigits(fbrt::peek8(p + 5));
}

}  // namespace tubeclock
