// The palette, the pictures and the menu as the clock stores them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "pictures.h"

namespace {

using namespace clocktest;

TEST(Artwork, SizesAndHeaders) {
  struct Case {
    const fbrt::Constant* data;
    std::size_t bytes;
    int width, height;
  };
  std::vector<Case> cases{{&tubeclock::tube_picture, 10054, 67, 150}};
  for (const auto& d : tubeclock::digit_pictures) cases.push_back({&d, 2116, 48, 44});
  fbrt::load_constants();
  for (const Case& c : cases) {
    EXPECT_EQ(c.data->size(), c.bytes);
    EXPECT_EQ(fbrt::peek8(c.data->addr()), c.width);
    EXPECT_EQ(fbrt::peek8(c.data->addr() + 1), c.height);
    EXPECT_EQ(fbrt::peek16(c.data->addr() + 2), 0);
  }
  EXPECT_EQ(tubeclock::palette_table.size(), 768u);
}

TEST(Artwork, PaletteTellingEntries) {
  const std::pair<int, Entry> told[] = {
      {0, {0, 0, 0}},      {1, {63, 63, 63}},  {2, {56, 56, 58}},   {5, {57, 58, 58}},
      {6, {0, 6, 4}},      {35, {27, 32, 28}}, {58, {50, 52, 50}},  {87, {5, 5, 0}},
      {89, {63, 63, 25}},  {105, {63, 53, 7}}, {130, {63, 38, 0}},  {169, {62, 22, 0}},
      {225, {49, 6, 0}},   {240, {3, 0, 0}},   {241, {58, 58, 58}}, {242, {53, 53, 53}},
      {243, {49, 49, 49}}, {255, {0, 41, 63}},
  };
  for (const auto& [i, e] : told) EXPECT_EQ(entry(i), e) << "entry " << i;
}

TEST(Artwork, PaletteBands) {
  for (int i = 0; i < 256; ++i) {
    const Entry e = entry(i);
    for (int v : {e.r, e.g, e.b}) ASSERT_LE(v, 63) << i;
    const int hi = std::max({e.r, e.g, e.b}), lo = std::min({e.r, e.g, e.b});
    if (i >= 2 && i <= 5) {
      EXPECT_GE(lo, 48) << i;  // light greys
      EXPECT_LE(hi - lo, 3) << i;
    } else if (i >= 6 && i <= 87) {
      EXPECT_EQ(hi, e.g) << i;  // greens lead; never a strong colour
      EXPECT_LE(hi - lo, 12) << i;
    } else if (i >= 88 && i <= 240) {
      EXPECT_EQ(hi, e.r) << i;  // warm: red, then green, then blue
      EXPECT_GE(e.g, e.b - 2) << i;
    } else if (i >= 244 && i <= 254) {
      EXPECT_EQ(e, (Entry{0, 0, 0})) << i;
    }
  }
  // The grey-greens run from blue-green to yellow-green: blue leads red at the
  // start of the band, red leads blue at its end.
  EXPECT_GT(entry(6).b, entry(6).r);
  EXPECT_GT(entry(87).r, entry(87).b);
  // The glow band runs roughly from yellow through orange to red: the share of
  // green in the warm entries falls from one stretch of the band to the next.
  auto green_share = [](int first, int last) {
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += entry(i).g / double(std::max(entry(i).r, 1));
    return sum / (last - first + 1);
  };
  EXPECT_GT(green_share(88, 119), green_share(120, 175));
  EXPECT_GT(green_share(120, 175), green_share(176, 240));
}

// Transparent pixels connected to the picture's edge lie outside the outline.
std::vector<bool> outside(const Picture& p) {
  std::vector<bool> seen(p.pixels.size(), false);
  std::vector<std::pair<int, int>> todo;
  for (int x = 0; x < p.width; ++x) todo.insert(todo.end(), {{x, 0}, {x, p.height - 1}});
  for (int y = 0; y < p.height; ++y) todo.insert(todo.end(), {{0, y}, {p.width - 1, y}});
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
    if (seen[y * p.width + x] || p.at(x, y) != 0) continue;
    seen[y * p.width + x] = true;
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return seen;
}

TEST(Tube, TransparentPixelsLieOutsideTheOutline) {
  const Picture t = tube();
  EXPECT_EQ(std::count(t.pixels.begin(), t.pixels.end(), 0), 2054);
  for (int y = 0; y < t.height; ++y)
    for (int x = 63; x <= 66; ++x) ASSERT_EQ(t.at(x, y), 0) << x << "," << y;
  // Inside the outline only single transparent pixels, none touching another.
  const std::vector<bool> out = outside(t);
  for (int y = 1; y + 1 < t.height; ++y)
    for (int x = 1; x + 1 < t.width; ++x) {
      if (t.at(x, y) != 0 || out[y * t.width + x]) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) {
            EXPECT_NE(t.at(x + dx, y + dy), 0) << "hole at " << x << "," << y;
          }
    }
  // The drawn pixels are one piece: nothing floats outside the tube.
  std::vector<bool> reached(t.pixels.size(), false);
  std::vector<std::pair<int, int>> todo{{32, 75}};
  std::size_t drawn = 0;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) continue;
    if (reached[y * t.width + x] || t.at(x, y) == 0) continue;
    reached[y * t.width + x] = true;
    ++drawn;
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  // Every opaque pixel is reached from the middle.
  EXPECT_EQ(drawn, t.pixels.size() - std::count(t.pixels.begin(), t.pixels.end(), 0));
}

struct Extent {
  int left = 999, right = -1;
};
Extent row_extent(const Picture& p, int y) {
  Extent e;
  for (int x = 0; x < p.width; ++x)
    if (p.at(x, y) != 0) e.left = std::min(e.left, x), e.right = std::max(e.right, x);
  return e;
}

TEST(Tube, OutlineByRows) {
  const Picture t = tube();
  for (int y = 0; y <= 13; ++y) {  // the exhaust tip
    const Extent e = row_extent(t, y);
    EXPECT_GE(e.left, 24) << y;
    EXPECT_LE(e.right, 44) << y;
    EXPECT_LE(e.left, e.right) << y;
  }
  EXPECT_EQ(row_extent(t, 14).left, 17);
  EXPECT_EQ(row_extent(t, 14).right, 47);
  EXPECT_EQ(row_extent(t, 30).left, 3);
  EXPECT_EQ(row_extent(t, 30).right, 62);
  for (int y = 15; y <= 30; ++y) {  // the dome widens all the way down
    EXPECT_LE(row_extent(t, y).left, row_extent(t, y - 1).left) << y;
    EXPECT_GE(row_extent(t, y).right, row_extent(t, y - 1).right) << y;
  }
  for (int y = 30; y <= 120; ++y) {  // straight walls
    const Extent e = row_extent(t, y);
    EXPECT_GE(e.left, 1) << y;
    EXPECT_LE(e.left, 3) << y;
    EXPECT_EQ(e.right, 62) << y;
  }
  for (int y = 131; y <= 137; ++y) {  // the base narrows from row 130
    const Extent e = row_extent(t, y), above = row_extent(t, y - 1);
    EXPECT_LE(e.right - e.left, above.right - above.left) << y;
  }
  EXPECT_LT(row_extent(t, 137).right - row_extent(t, 137).left,
            row_extent(t, 129).right - row_extent(t, 129).left);
  for (int y = 138; y <= 149; ++y) {  // pins
    const Extent e = row_extent(t, y);
    EXPECT_GE(e.left, 14) << y;
    EXPECT_LE(e.right, 54) << y;
  }
  EXPECT_LE(row_extent(t, 149).left, row_extent(t, 149).right);  // the pins reach the bottom
}

// Average lightness of a block of pixels, through the palette.
double lightness(const Picture& p, int x0, int x1, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const Entry e = entry(p.at(x, y));
      sum += e.r + e.g + e.b;
      ++n;
    }
  return sum / n;
}

TEST(Tube, InsideTheGlass) {
  const Picture t = tube();
  // The disc's bright edge: near-white across its middle in rows 25..27 only.
  for (int y = 18; y <= 29; ++y) {
    bool bright = false;
    for (int x = 12; x <= 52; ++x) {
      const Entry e = entry(t.at(x, y));
      bright |= e.r + e.g + e.b >= 160;
    }
    EXPECT_EQ(bright, y >= 25 && y <= 27) << y;
  }
  // Under it a lighter band, above a dark interior.
  EXPECT_GT(lightness(t, 12, 52, 30, 35), 2 * lightness(t, 14, 52, 38, 50));
  // The walls are lighter at their edges than the interior they surround.
  EXPECT_GT(lightness(t, 1, 4, 40, 100), 2 * lightness(t, 14, 52, 38, 50));
  EXPECT_GT(lightness(t, 59, 62, 40, 100), 2 * lightness(t, 14, 52, 38, 50));
  // The mounting is more than darkness.
  EXPECT_GT(lightness(t, 8, 56, 106, 120), lightness(t, 14, 52, 38, 50));
  // Outside the window the tube uses no glow colour.
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x)
      if (x < 10 || x > 57 || y < 55 || y > 98) {
        ASSERT_FALSE(glow(t.at(x, y))) << x << "," << y;
      }
}

TEST(Tube, WindowHoldsTheNumeralOne) {
  const Picture t = tube(), one = digit(1);
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(t.at(10 + x, 55 + y), one.at(x, y)) << x << "," << y;
}

TEST(Digits, OpaqueWithTheTubesWallsAndBackground) {
  const Picture one = digit(1);
  std::set<std::string> distinct;  // each picture's pixels as bytes
  for (int n = 0; n < 10; ++n) {
    const Picture d = digit(n);
    distinct.insert(std::string(d.pixels.begin(), d.pixels.end()));
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 48; ++x) {
        const std::uint8_t i = d.at(x, y);
        ASSERT_NE(i, 0) << n << ": " << x << "," << y;
        if (x <= 2 || x >= 44) {
          ASSERT_EQ(i, one.at(x, y)) << n << ": wall at " << x << "," << y;
        }
        if (glow(i)) {
          ASSERT_TRUE(x >= 8 && x <= 43 && y >= 1 && y <= 42) << n << ": glow at " << x << "," << y;
        } else {
          ASSERT_TRUE(grey_green(i)) << n << ": " << int(i) << " at " << x << "," << y;
        }
      }
  }
  EXPECT_EQ(distinct.size(), 10u);
}

// A lit wire: at least three and at most five pixels across, yellow inside,
// red-brown where it meets the background.
TEST(Digits, GlowingStrokes) {
  for (int n = 0; n < 10; ++n) {
    const Picture d = digit(n);
    auto lit = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < 48 && y < 44 && glow(d.at(x, y));
    };
    bool has_core = false, has_body = false;
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 48; ++x) {
        if (!lit(x, y)) continue;
        const bool edge = !lit(x - 1, y) || !lit(x + 1, y) || !lit(x, y - 1) || !lit(x, y + 1);
        if (edge) {
          EXPECT_TRUE(fringe(d.at(x, y))) << n << ": " << x << "," << y;
        }
        has_body |= d.at(x, y) >= 120 && d.at(x, y) <= 175;
        if (core(d.at(x, y))) {
          has_core = true;
          EXPECT_FALSE(edge) << n << ": core on the edge at " << x << "," << y;
        }
        int across = 1, down = 1;
        for (int k = 1; lit(x - k, y); ++k) ++across;
        for (int k = 1; lit(x + k, y); ++k) ++across;
        for (int k = 1; lit(x, y - k); ++k) ++down;
        for (int k = 1; lit(x, y + k); ++k) ++down;
        EXPECT_GE(std::max(across, down), 3) << n << ": thin at " << x << "," << y;
        bool square = true;  // a 6x6 square of glow would be a stroke too wide
        for (int dy = 0; dy < 6 && square; ++dy)
          for (int dx = 0; dx < 6 && square; ++dx) square = lit(x + dx, y + dy);
        EXPECT_FALSE(square) << n << ": wide at " << x << "," << y;
      }
    EXPECT_TRUE(has_core) << n;
    EXPECT_TRUE(has_body) << n;
  }
}

TEST(Menu, PackedTextOfTheScreenSizes) {
  fbrt::load_constants();
  const fbrt::Constant& m = tubeclock::menu_text;
  ASSERT_EQ(m.size(), 577u);
  std::string text;
  for (fbrt::Addr i = 0; i < m.size(); ++i) text += static_cast<char>(fbrt::peek8(m.addr() + i));
  EXPECT_EQ(static_cast<unsigned char>(text.back()), 0x8Au);
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80u);
  text.back() = '\n';
  const std::string pad(22, ' '), blank = "::" + std::string(24, ' ') + "::";
  const std::string rule(28, ':');
  std::string want = "\f\r\n";
  for (const std::string& line :
       {rule, blank, std::string("::  Select display mode   ::"), blank,
        std::string("::      0:  320x200       ::"), std::string("::      1:  640x480       ::"),
        std::string("::      2:  800x600       ::"), std::string("::      3: 1024x768       ::"),
        std::string("::      4: 1280x1024      ::"), blank, rule})
    want += pad + line + "\r\n";
  want += "\r\n";
  EXPECT_EQ(text, want);
}

}  // namespace
