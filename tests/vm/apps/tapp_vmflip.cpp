// Test application for display pages and palette changes as a display shows
// them. In 640x480 at 8 bits it gives registers 16 to 31 sixteen colours,
// draws sixteen vertical bands of them on page 0 and sixteen horizontal bands
// (in the other order) on page 1, and then, one step per key, reports each
// step on standard error after making it:
//   shown 0 R    page 0 shown (R: what intr99 returned)
//   shown 1 R    page 1 shown
//   shown 0 R    page 0 shown again
//   rotated R    every register takes the colour of the next one (R: what
//                the last intr90 returned); the pixels stay as they are
// and after one more key goes back to the text screen. With the word
// "quick-exit" on its command line it ends at the first key instead, with
// page 0 shown, through quick_exit(7).
#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr fbrt_i32 kWidth = 640;
constexpr fbrt_i32 kHeight = 480;
constexpr fbrt_i32 kFirst = 16;  // the first of the sixteen registers
constexpr fbrt_i32 kBands = 16;

// Colour i of the sixteen: red and green in four steps each, so that every
// colour differs from the others in the top bits a 5:6:5 display keeps.
fbrt_i32 set_colour(fbrt_i32 reg, fbrt_i32 i) {
  return intr90(reg, (i & 3) * 85, ((i >> 2) & 3) * 85, 255 - 16 * i);
}

void fill(fbrt_i32 x0, fbrt_i32 y0, fbrt_i32 x1, fbrt_i32 y1, fbrt_i32 colour) {
  for (fbrt_i32 y = y0; y <= y1; ++y) {
    intr43(x0, y);
    intr42(x1, y, colour);
  }
}

// The first command-line word, which start-up copies into the string
// buffer device followed by a space.
std::string first_word() {
  std::string w;
  for (fbrt_i32 c; (c = intr7(fbrt::device::string_buffer)) != ' ' && c != 26;)
    w += static_cast<char>(c);
  return w;
}

void step(const char* what, fbrt_i32 result) {
  std::fprintf(stderr, "%s %d\n", what, result);
  intr7(fbrt::device::keyboard);
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(fbrt::mode::vesa_640x480x8);
  for (fbrt_i32 i = 0; i < kBands; ++i) set_colour(kFirst + i, i);
  const fbrt_i32 band_w = kWidth / kBands;
  const fbrt_i32 band_h = kHeight / kBands;
  for (fbrt_i32 i = 0; i < kBands; ++i) {
    fill(i * band_w, 0, i * band_w + band_w - 1, kHeight - 1, kFirst + i);
    fill(0, kHeight + i * band_h, kWidth - 1, kHeight + i * band_h + band_h - 1,
         kFirst + kBands - 1 - i);
  }
  intr13(fbrt::device::keyboard);
  step("shown 0", intr99(0));
  if (first_word() == "quick-exit") std::quick_exit(7);
  step("shown 1", intr99(1));
  step("shown 0", intr99(0));
  fbrt_i32 rotated = 0;
  for (fbrt_i32 i = 0; i < kBands; ++i) rotated = set_colour(kFirst + i, (i + 1) % kBands);
  step("rotated", rotated);
  return intr45(fbrt::mode::text);
}
