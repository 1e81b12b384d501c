#include "palette.h"

#include <cmath>
#include <limits>

namespace artgen {

namespace {

Entry entry(Rgb c) {
  auto q = [](double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 63.0)));
  };
  return {q(c.r), q(c.g), q(c.b)};
}

// Grey-greens: the hue runs from blue-green at the first entry to yellow-green
// at the last; the lightness steps through a fixed stride so that dark and light
// shades alternate and every stretch of hue offers the whole range of shades.
void grey_greens(Palette& p) {
  constexpr int first = kGreyGreens.first, count = kGreyGreens.last - first + 1;
  for (int j = 0; j < count; ++j) {
    const double hue = j / double(count - 1);
    const int k = (j * 29) % count;  // 29 is prime to 82: a permutation
    const double level = 2.5 + 52.0 * std::pow(k / double(count - 1), 1.5);
    // Dark shades carry the most colour; light ones are nearly neutral.
    const double tint = 2.5 + 4.5 * std::sin(3.14159 * std::min(level / 40.0, 1.0)) -
                        1.5 * smoothstep(40, 56, level);
    const Rgb blue_green{-1.0, 0.8, 0.25}, yellow_green{0.5, 0.55, -1.0};
    p[first + j] = entry(grey(level) + mix(blue_green, yellow_green, hue) * tint);
  }
}

// Glow colours: the hue of the bright entries runs through the anchors below
// from pale yellow to deep red; every third entry is a dark brownish shade of
// its neighbours' hue and every other one a dimmer shade, for the shadows of
// the mesh on a lit stroke and the dim edge of the glow.
void glow(Palette& p) {
  struct Anchor {
    int index;
    Rgb colour;
  };
  const Anchor anchors[] = {{88, {63, 63, 44}}, {89, {63, 63, 25}}, {105, {63, 53, 7}},
                            {130, {63, 38, 0}}, {169, {62, 22, 0}}, {200, {57, 13, 0}},
                            {225, {49, 6, 0}},  {240, {3, 0, 0}}};
  for (int i = kCore.first; i <= kFringe.last; ++i) {
    int a = 0;
    while (anchors[a + 1].index < i) ++a;
    const auto& lo = anchors[a];
    const auto& hi = anchors[a + 1];
    Rgb bright = mix(lo.colour, hi.colour, (i - lo.index) / double(hi.index - lo.index));
    if (i > 225) bright = mix(Rgb{49, 6, 0}, Rgb{30, 4, 1}, (i - 225) / 15.0);
    const double shade = i % 3 == 0 ? 0.42 : i % 3 == 1 ? 0.7 : 1.0;
    Rgb c = bright * shade;
    // Dark shades drift towards brown: a little green and blue come back.
    c.g = std::min(c.g + 3 * (1 - shade), c.r);
    c.b = std::min(c.b + 1.2 * (1 - shade), c.g);
    p[i] = entry(c);
  }
}

}  // namespace

const Palette& palette() {
  static const Palette table = [] {
    Palette p{};
    p[1] = {63, 63, 63};
    p[2] = {56, 56, 58};
    p[3] = {61, 61, 62};
    p[4] = {52, 52, 54};
    p[5] = {57, 58, 58};
    grey_greens(p);
    glow(p);
    p[6] = {0, 6, 4};
    p[35] = {27, 32, 28};
    p[58] = {50, 52, 50};
    p[87] = {5, 5, 0};
    p[89] = {63, 63, 25};
    p[105] = {63, 53, 7};
    p[130] = {63, 38, 0};
    p[169] = {62, 22, 0};
    p[225] = {49, 6, 0};
    p[240] = {3, 0, 0};
    p[241] = {58, 58, 58};
    p[242] = {53, 53, 53};
    p[243] = {49, 49, 49};
    p[255] = {0, 41, 63};
    return p;
  }();
  return table;
}

namespace {
double distance(Rgb c, Entry e) {
  const double dr = c.r - e.r, dg = c.g - e.g, db = c.b - e.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}
}  // namespace

std::uint8_t nearest(Rgb c, Band band) {
  const Palette& p = palette();
  int best = band.first;
  double best_d = std::numeric_limits<double>::max();
  for (int i = band.first; i <= band.last; ++i) {
    const double d = distance(c, p[i]);
    if (d < best_d) best_d = d, best = i;
  }
  return static_cast<std::uint8_t>(best);
}

std::uint8_t nearest_glass(Rgb c) {
  std::uint8_t best = nearest(c, kGreyGreens);
  for (Band b : {kHighlights, kLightGreys}) {
    const std::uint8_t i = nearest(c, b);
    if (distance(c, palette()[i]) < distance(c, palette()[best])) best = i;
  }
  return best;
}

}  // namespace artgen
