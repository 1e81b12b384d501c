// The clock's face on in-memory screens: the layout for every menu key, the
// half-size drawing, golden pictures at a fixed time and the pass at midnight,
// with the time of day held in-process.
#include "face.h"

#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "artwork.h"
#include "faked_time.h"
#include "pictures.h"
#include "support/golden.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using namespace clocktest;
using tubeclock::G;

struct Layout {
  char key;
  int width, height, shift;
  int x0, y0;
  int border[4];  // first x, last x, first y, last y
  int face[4];
  int tubes[6];  // picture units, before the shift
  int tube_row;
  int digits[6];
  int digit_row;
};

// clang-format off
constexpr Layout kLayouts[] = {
    {'0', 320, 200, 1, 26, 50, {14, 304, 38, 161}, {26, 292, 50, 149},
     {59, 126, 226, 293, 393, 460}, 110, {69, 136, 236, 303, 403, 470}, 165},
    {'1', 640, 480, 0, 53, 140, {41, 598, 128, 351}, {53, 586, 140, 339},
     {86, 153, 253, 320, 420, 487}, 170, {96, 163, 263, 330, 430, 497}, 225},
    {'2', 800, 600, 0, 133, 200, {121, 678, 188, 411}, {133, 666, 200, 399},
     {166, 233, 333, 400, 500, 567}, 230, {176, 243, 343, 410, 510, 577}, 285},
    {'3', 1024, 768, 0, 245, 284, {233, 790, 272, 495}, {245, 778, 284, 483},
     {278, 345, 445, 512, 612, 679}, 314, {288, 355, 455, 522, 622, 689}, 369},
    {'4', 1280, 1024, 0, 373, 412, {361, 918, 400, 623}, {373, 906, 412, 611},
     {406, 473, 573, 640, 740, 807}, 442, {416, 483, 583, 650, 750, 817}, 497},
};
// clang-format on

// A face drawn by the clock's own procedures, with one pass of the time.
struct Face {
  fbrt::Addr pixels = 0;
  int width = 0, height = 0;
  std::uint8_t at(int x, int y) const { return fbrt::peek8(pixels + y * width + x); }
};

Face draw_face(const Layout& l) {
  fbrt::test::fresh_run_state();
  fbrt::load_constants();
  Face f{fbrt::test::fake_screen(l.width, l.height, 8), l.width, l.height};
  tubeclock::EnterGlobals();
  EXPECT_TRUE(tubeclock::SelectMode(l.key));
  tubeclock::DrawFace();
  tubeclock::TimePass();
  return f;
}

// The numerals the last pass drew, from the record it read.
std::array<int, 6> numerals_shown() {
  const fbrt::Addr d = fbrt::addr(fbrt::dseg.dtime);
  std::array<int, 6> n{};
  for (int i = 0; i < 3; ++i) {
    n[2 * i] = fbrt::peek8(d + 3 + i) / 10;
    n[2 * i + 1] = fbrt::peek8(d + 3 + i) % 10;
  }
  return n;
}

// The screen as the layout table says it must look: boxes, then pictures,
// each picture pixel landing on (column >> shift, row >> shift).
std::vector<std::uint8_t> expected_screen(const Layout& l, const std::array<int, 6>& numerals) {
  std::vector<std::uint8_t> s(l.width * l.height, 0);
  auto box = [&](const int(&b)[4], std::uint8_t colour) {
    for (int y = b[2]; y <= b[3]; ++y)
      for (int x = b[0]; x <= b[1]; ++x) s[y * l.width + x] = colour;
  };
  auto put = [&](const Picture& p, int left, int top) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.at(x, y) != 0)
          s[((top + y) >> l.shift) * l.width + ((left + x) >> l.shift)] = p.at(x, y);
  };
  box(l.border, 1);
  box(l.face, 35);
  for (int t : l.tubes) put(tube(), t, l.tube_row);
  for (int i = 0; i < 6; ++i) put(digit(numerals[i]), l.digits[i], l.digit_row);
  return s;
}

// The variables are 32-bit words of the global frame at the start of the
// heap; the digit table is the array right after it, its address at byte 56.
TEST(Face, GlobalFrameAndDigitTable) {
  fbrt::test::fresh_run_state();
  fbrt::load_constants();
  const fbrt::Addr heap = intr20();
  tubeclock::EnterGlobals();
  EXPECT_EQ(fbrt::addr(&G()), heap);
  EXPECT_EQ(static_cast<fbrt::Addr>(fbrt::peek32(heap + 56)), heap + 60);
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(static_cast<fbrt::Addr>(fbrt::peek32(heap + 60 + 4 * n)),
              tubeclock::digit_pictures[n].addr())
        << n;
  }
  EXPECT_EQ(intr20(), heap + 100);
  EXPECT_EQ(G().Palette, tubeclock::palette_table.addr());
  EXPECT_EQ(G().Cell, tubeclock::tube_picture.addr());
}

TEST(Face, OnlyTheFiveMenuKeysSelectAMode) {
  fbrt::test::fresh_run_state();
  fbrt::load_constants();
  tubeclock::EnterGlobals();
  G().Mode = -1;
  for (std::int32_t c :
       std::initializer_list<std::int32_t>{'5', '/', 'x', 13, 26, 0, '0' + 256, -'1'}) {
    EXPECT_FALSE(tubeclock::SelectMode(c)) << c;
    EXPECT_EQ(G().Mode, -1) << c;
  }
  const std::int32_t modes[] = {0x13, 0x101, 0x103, 0x105, 0x107};
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(tubeclock::SelectMode('0' + k));
    EXPECT_EQ(G().Mode, modes[k]);
    EXPECT_EQ(G().Shift, k == 0 ? 1 : 0);
  }
}

TEST(Face, LayoutForEveryKey) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(std::string("key ") + l.key);
    const Face f = draw_face(l);
    EXPECT_EQ(G().X0, l.x0);
    EXPECT_EQ(G().Y0, l.y0);
    EXPECT_EQ(G().Y, l.digit_row);
    const std::vector<std::uint8_t> want = expected_screen(l, numerals_shown());
    int wrong = 0;
    for (int y = 0; y < l.height && wrong < 5; ++y)
      for (int x = 0; x < l.width && wrong < 5; ++x)
        if (f.at(x, y) != want[y * l.width + x]) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(f.at(x, y)) << ", not "
                        << int(want[y * l.width + x]);
          ++wrong;
        }
  }
}

TEST(Face, HalfSizeDrawingLandsOnTheListedScreenPixels) {
  const Layout& l = kLayouts[0];
  const Face f = draw_face(l);
  // The white frame's corners and the face box's, in screen pixels.
  EXPECT_EQ(f.at(14, 38), 1);
  EXPECT_EQ(f.at(304, 161), 1);
  EXPECT_EQ(f.at(13, 38), 0);
  EXPECT_EQ(f.at(305, 161), 0);
  EXPECT_EQ(f.at(26, 50), 35);
  EXPECT_EQ(f.at(292, 149), 35);
  EXPECT_EQ(f.at(25, 100), 1);
  // Everything of the tubes lies within columns 29..263 and rows 55..129, and
  // they reach the bottom and right edges of that area.
  int left = 999, right = -1, top = 999, bottom = -1;
  for (int y = 50; y <= 149; ++y)
    for (int x = 26; x <= 292; ++x)
      if (f.at(x, y) != 35) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_GE(left, 29);
  EXPECT_LE(left, 30);             // the tube's first column is transparent
  EXPECT_EQ(right, 230 + 62 / 2);  // the last tube's right edge, column 62 of 67
  EXPECT_EQ(top, 55);
  EXPECT_EQ(bottom, 129);
  // The numerals' rows: the window of the first tube at half size.
  EXPECT_EQ(G().Y, 165);
  const Picture first = digit(numerals_shown()[0]);
  // Screen pixel (34, 82) is where picture pixel (0, 0) alone lands, at
  // (69 + 0) >> 1, (165 + 0) >> 1; (35, 83) takes (1..2, 1..2) and keeps the
  // last of them; the last column and row are 58 and 104.
  EXPECT_EQ(f.at(34, 82), first.at(0, 0));
  EXPECT_EQ(f.at(35, 83), first.at(2, 2));
  EXPECT_EQ(f.at(57, 104), first.at(46, 43));
  EXPECT_EQ(f.at(58, 104), first.at(47, 43));
  EXPECT_NE(f.at(59, 104), first.at(47, 43));  // the gap to the next numeral: the tube's wall
}

TEST(Face, BoxesOfNoHeightDrawNothing) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr screen = fbrt::test::fake_screen(64, 32, 8);
  tubeclock::DrawBox(2, 2, 10, 0, 1);
  tubeclock::DrawBox(2, 2, 10, -3, 1);
  for (int i = 0; i < 64 * 32; ++i) ASSERT_EQ(fbrt::peek8(screen + i), 0) << i;
  tubeclock::DrawBox(2, 3, 1, 2, 7);  // one column, two rows
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      EXPECT_EQ(fbrt::peek8(screen + y * 64 + x), (x == 2 && (y == 3 || y == 4)) ? 7 : 0)
          << x << "," << y;
}

fbrt::test::Image render_face(const Face& f) {
  std::array<std::uint16_t, 256> red{}, green{}, blue{};
  for (int i = 0; i < 256; ++i) {
    const Entry e = entry(i);
    red[i] = static_cast<std::uint16_t>((e.r * 4) << 8);
    green[i] = static_cast<std::uint16_t>((e.g * 4) << 8);
    blue[i] = static_cast<std::uint16_t>((e.b * 4) << 8);
  }
  return fbrt::test::render(f.pixels, f.width, f.height, 8, red.data(), green.data(), blue.data());
}

TEST(Face, GoldenPicturesAtAFixedTime) {
  const FixedTime at("2024-12-31 23:59:59");
  for (const Layout& l : kLayouts) {
    const Face f = draw_face(l);
    ASSERT_EQ(numerals_shown(), (std::array<int, 6>{2, 3, 5, 9, 5, 9}));
    EXPECT_TRUE(fbrt::test::matches_golden(std::string("clock-") + l.key, render_face(f)));
  }
}

bool shows(const Face& f, const Layout& l, const std::array<int, 6>& numerals) {
  for (int i = 0; i < 6; ++i) {
    const Picture p = digit(numerals[i]);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (f.at(l.digits[i] + x, l.digit_row + y) != p.at(x, y)) return false;
  }
  return true;
}

TEST(Face, MidnightTurnsTheFaceToZeros) {
  FixedTime at("2024-12-31 23:59:58.5");
  const Layout& l = kLayouts[1];
  const Face f = draw_face(l);
  const fbrt::Addr d = fbrt::addr(fbrt::dseg.dtime);
  ASSERT_EQ(numerals_shown(), (std::array<int, 6>{2, 3, 5, 9, 5, 8}));
  at.set("2024-12-31 23:59:59.99");
  tubeclock::TimePass();
  ASSERT_EQ(numerals_shown(), (std::array<int, 6>{2, 3, 5, 9, 5, 9}));
  EXPECT_TRUE(shows(f, l, {2, 3, 5, 9, 5, 9}));
  at.set("2025-01-01 00:00:00");
  tubeclock::TimePass();
  EXPECT_EQ(numerals_shown(), (std::array<int, 6>{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(shows(f, l, {0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fbrt::peek8(d + 2), 1);  // the first of January
  EXPECT_TRUE(fbrt::test::matches_golden("clock-1-midnight", render_face(f)));
}

// In a time zone that counts leap seconds the seconds tubes show 60.
TEST(Face, ALeapSecondShowsSixty) {
  const FixedTime at("2016-12-31 23:59:60", "right/UTC");
  const Layout& l = kLayouts[1];
  const Face f = draw_face(l);
  EXPECT_EQ(numerals_shown(), (std::array<int, 6>{2, 3, 5, 9, 6, 0}));
  EXPECT_TRUE(shows(f, l, {2, 3, 5, 9, 6, 0}));
}

}  // namespace
