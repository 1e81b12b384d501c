// The tube: outline, glass, the electrode structure behind it and the numeral
// window. Every pixel is shaded in reals and then given the nearest index of
// the band it belongs to.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "colour.h"
#include "numerals.h"
#include "palette.h"
#include "pictures.h"

namespace artgen {

namespace {

struct Span {
  int left, right;  // inclusive
};

// The glass silhouette, rows 0..137; the pins below are drawn on their own.
std::optional<Span> glass_span(int y) {
  auto around = [](double centre, double half) {
    return Span{static_cast<int>(std::lround(centre - half)),
                static_cast<int>(std::lround(centre + half))};
  };
  if (y <= 13) {  // the exhaust tip, sealed off in a rounded end
    const double t = clamp01((3.0 - y) / 3.6);
    return around(34, 8.5 * std::sqrt(1 - t * t));
  }
  if (y <= 30) {  // the dome: an ellipse whose top lies under the tip
    const double t = (30 - y) / 18.58;
    const double half = 29.5 * std::sqrt(1 - t * t);
    const double k = (half - 15) / 14.5;
    return Span{static_cast<int>(std::lround(17 - 14 * k)),
                static_cast<int>(std::lround(47 + 15 * k))};
  }
  const int left = y <= 36 ? 2 : 1;
  if (y <= 129) return Span{left, 62};
  if (y <= 137) {
    const double t = (y - 129) / 8.0;
    return Span{left + static_cast<int>(std::lround(6 * std::pow(t, 2.0))),
                62 - static_cast<int>(std::lround(5 * std::pow(t, 2.0)))};
  }
  return std::nullopt;
}

// Thirteen pins stand in a circle under the base; seen from the front the
// back ones show between the front ones and, being farther, end higher.
struct Pins {
  int left[13];
  int bottom[13];
  bool covers(int x, int y) const {
    for (int i = 0; i < 13; ++i)
      if (y <= bottom[i] && (x == left[i] || x == left[i] + 1)) return true;
    return false;
  }
  int at(int x) const {  // the pin whose columns hold x, or -1
    for (int i = 0; i < 13; ++i)
      if (x == left[i] || x == left[i] + 1) return i;
    return -1;
  }
};

// `back_rows` is the number of rows the back pins show, shared out from the
// middle pin outwards; the outline's transparent count is tuned with it.
Pins make_pins(int back_rows) {
  constexpr int kBackOrder[6] = {5, 7, 3, 9, 1, 11};
  Pins p{};
  for (int i = 0; i < 13; ++i) {
    p.left[i] = static_cast<int>(std::lround(14 + i * 39 / 12.0));
    p.bottom[i] = 149;
  }
  for (int k = 0; k < 6; ++k) p.bottom[kBackOrder[k]] = 137 + back_rows / 6 + (k < back_rows % 6);
  return p;
}

// A hexagonal wire mesh in front of the numerals: rows of short bars, with
// ticks between them offset by half a cell in every other band.
bool on_mesh(int x, int y) {
  const int band = y / 3;
  const int shift = (band % 2) * 2;
  if (y % 3 == 0) return (x + shift) % 4 != 3;
  return (x + shift) % 4 == 1;
}

// Pixels nearer than this to the lit wire's centre line glow.
constexpr double kLitRadius = 2.25;

double gauss(double d, double sigma) { return std::exp(-0.5 * d * d / (sigma * sigma)); }

// Lead wires run from the mounting down to the pins.
double lead_distance(int x, int y) {
  double best = 99;
  for (int i = 0; i < 6; ++i) {
    const double top = 10 + 9 * i, bottom = 14.5 + i * 78 / 12.0;
    const double t = clamp01((y - 109) / 28.0);
    best = std::fmin(best, std::abs(x - (top + (bottom - top) * t)));
  }
  return best;
}

// What lies behind the glass at (x, y), with `lit` glowing in the window.
struct Shade {
  Shade(Rgb c, std::optional<Band> g = std::nullopt) : colour(c), glow(g) {}
  Rgb colour;
  std::optional<Band> glow;  // set for the pixels of the lit wire itself
};

const Rgb kDark{4.5, 7.5, 6.5};

// The top disc of the electrode stack, seen from just above, with the bright
// edge of its front.
Rgb top_disc(int x, int y) {
  const double ex = (x - 32.5) / 25.0, ey = (y - 24.5) / 5.0;
  if (ex * ex + ey * ey > 1.05) return kDark;
  const double across = 1 - 0.5 * std::abs(ex);
  if (y >= 25 && y <= 27) {
    const double peak = gauss(x - 24.0, 9.0);
    return grey((34 + 26 * peak * (y == 26 ? 1.0 : 0.9)) * (0.75 + 0.25 * across)) + Rgb{0, 1, 0};
  }
  if (y > 27) return Rgb{8, 10, 9} * across;
  return Rgb{15, 19, 17} * (0.6 + 0.6 * across) + grey(1.5 * (y - 20));
}

// The mica spacer under the disc.
Rgb spacer(int x, int y) {
  const double across = 1 - 0.55 * std::pow(std::abs(x - 32.5) / 30.0, 2);
  return Rgb{24, 29, 26} * across + grey(1.2 * (y - 30)) * across;
}

// A pixel of the lit wire, d from its centre line: a yellow core, an orange
// body and a red-brown fringe, slightly shaded where the mesh lies in front.
Shade lit_wire(int lit, int wx, int wy, double d, bool mesh) {
  // Where the glow ends within one pixel, the pixel is edge whatever its
  // distance says.
  bool edge = false;
  for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
    edge |= numeral_distance(lit, wx + dx, wy + dy) >= kLitRadius;
  Rgb hot;
  Band band = kCore;
  if (d < 0.75 && !edge) {
    hot = mix(Rgb{63, 63, 42}, Rgb{63, 59, 20}, d / 0.75);
  } else if (d < 1.5 && !edge) {
    hot = mix(Rgb{63, 50, 6}, Rgb{63, 33, 0}, (d - 0.75) / 0.75), band = kBody;
  } else {
    hot = mix(Rgb{54, 17, 0}, Rgb{38, 10, 1}, clamp01((d - 1.5) / 0.75)), band = kFringe;
  }
  return {mesh ? hot * 0.88 : hot, band};
}

// The anode: side sheets, the mesh, and in the window the numerals.
Shade anode(int x, int y, int lit) {
  // Between the glass and the anode cage: darkness and a support rod.
  if (x < 8 || x > 58) return (x == 6 || x == 59) ? Rgb{15, 19, 17} : Rgb{3.5, 5.5, 5};
  // The cage's side sheets, lit from the front, darkening inwards.
  if (x <= 12) return mix(Rgb{21, 25, 23}, Rgb{7, 10, 9}, (x - 8) / 4.0);
  if (x >= 54) return mix(Rgb{18, 22, 20}, Rgb{7, 10, 9}, (58 - x) / 4.0);
  Rgb c = kDark;
  const int wx = x - kWindowX, wy = y - kWindowY;
  const bool in_window = wx >= 3 && wx <= 43 && wy >= 0 && wy < kDigitHeight;
  const bool mesh = on_mesh(x, y);
  if (in_window) {
    const double d = numeral_distance(lit, wx, wy);
    if (d < kLitRadius) return lit_wire(lit, wx, wy, d, mesh);
    // The unlit numerals stacked behind, catching a little of the glow.
    double behind = 99;
    for (int n = 0; n < 10; ++n)
      if (n != lit) behind = std::fmin(behind, numeral_distance(n, wx, wy));
    const double haze = std::exp(-(d - kLitRadius) / 1.7);
    if (behind < 0.7) c = c + Rgb{2.5, 3.5, 2.5} + Rgb{6, 3, 0} * haze;
    c = c + Rgb{22, 10, 0} * haze;
    // Speckle that differs from numeral to numeral.
    c = c + grey(2.2 * (hash01(x, y, lit) - 0.5));
  } else {
    c = c + grey(2.2 * (hash01(x, y, 99) - 0.5));
  }
  if (mesh) c = c + Rgb{3, 3.5, 3};
  return c;
}

// The lower mounting: a mica plate, a support bar and the leads.
Rgb mounting(int x, int y) {
  if (y == 106) return Rgb{31, 36, 33};
  if (y == 107) return Rgb{23, 27, 25};
  if (y == 108) return Rgb{9, 11, 10};
  if (y == 114) return Rgb{27, 31, 29} * (1 - 0.4 * std::abs(x - 32.5) / 30.0);
  if (y == 115) return Rgb{13, 16, 14};
  if (lead_distance(x, y) < 0.6) return Rgb{24, 28, 26};
  return Rgb{4.5, 6.5, 5.5} + grey(1.5 * (hash01(x, y, 98) - 0.5));
}

// The base: thick glass with the leads pressed into it.
Rgb base(int x, int y) {
  if (y == 121) return Rgb{30, 35, 32};
  const Rgb glass = mix(Rgb{12, 15, 13}, Rgb{6, 8, 7}, (y - 122) / 15.0);
  return lead_distance(x, y) < 0.6 ? glass + Rgb{12, 13, 12} : glass;
}

Shade interior(int x, int y, int lit) {
  if (y < 14) return Rgb{8, 11, 10};  // inside the exhaust tip
  if (y < 20) return kDark;
  if (y < 30) return top_disc(x, y);
  if (y < 36) return spacer(x, y);
  if (y < 106) return anode(x, y, lit);
  if (y < 121) return mounting(x, y);
  return base(x, y);
}

// The glass in front: light rims, a thicker look at the edges and two
// vertical reflections of the room's light.
Rgb glass(int x, int y, Span s, Rgb behind) {
  const double width = s.right - s.left;
  const double u = (x - s.left) / width;
  if (x == s.left) return grey(y < 14 ? 50 : 58);
  if (x == s.right) return grey(y < 14 ? 40 : 47);
  Rgb c = behind;
  const double edge = std::fmax(gauss(u, 0.06), 0.7 * gauss(1 - u, 0.06));
  c = mix(c, Rgb{20, 24, 22}, 0.55 * edge);
  if (y >= 14) {
    const double along = smoothstep(15, 24, y) * (1 - smoothstep(118, 132, y));
    c = c + grey(40 * gauss(x - (s.left + 3.2), 0.8) * along);
    c = c + grey(14 * gauss(x - (s.right - 2.6), 0.7) * along);
  } else {
    // The tip is a narrow tube of glass: one bright streak down its left
    // side, a faint one on the right, and light on its rounded end.
    c = c + grey(34 * gauss(x - (s.left + 2.0), 0.7));
    c = c + grey(12 * gauss(x - (s.right - 2.0), 0.7));
    if (y <= 2) c = c + grey(10 * (3 - y));
  }
  return c;
}

bool inside_outline(int x, int y, const Pins& pins) {
  if (y >= 138) return pins.covers(x, y);
  const auto s = glass_span(y);
  return s && x >= s->left && x <= s->right;
}

// The dome's outline catches the light on its upper left.
bool dome_rim(int x, int y, const Pins& pins) {
  if (y < 13 || y > 24 || !inside_outline(x, y, pins)) return false;
  return x < 30 && !inside_outline(x, y - 1, pins);
}

std::uint8_t pin_pixel(int x, int y, const Pins& pins) {
  const int i = pins.at(x);
  if (i < 0) return 0;  // between pins, below the base: the face shows
  // Front pins are lit from the left; back ones lie in the base's shadow.
  const double light = pins.left[i] == x ? 1.0 : 0.45;
  const double depth = i % 2 == 0 ? 1.0 : 0.55;
  const double end = y == pins.bottom[i] ? 0.7 : 1.0;
  return nearest_glass(Rgb{44, 47, 45} * (light * depth * end) + grey(3));
}

std::uint8_t tube_pixel(int x, int y, int lit, const Pins& pins) {
  if (!inside_outline(x, y, pins)) return 0;
  if (y >= 138) return pin_pixel(x, y, pins);
  if (dome_rim(x, y, pins)) return nearest_glass(grey(57));
  const Shade inside = interior(x, y, lit);
  if (inside.glow) return nearest(inside.colour, *inside.glow);
  return nearest_glass(glass(x, y, *glass_span(y), inside.colour));
}

int outline_transparent(const Pins& pins) {
  int n = 0;
  for (int y = 0; y < kTubeHeight; ++y)
    for (int x = 0; x < kTubeWidth; ++x) n += !inside_outline(x, y, pins);
  return n;
}

// Holes in the mica of the mounting, where the face shows through.
constexpr struct { int x, y; } kHoles[] = {{20, 111}, {45, 111}, {32, 118}};

// The back pins' length is the one free measure of the outline: the longest
// that still leaves at least the transparent count, the rest made up by holes.
Pins fitted_pins() {
  for (int rows = 6 * 12; rows >= 0; --rows) {
    const Pins p = make_pins(rows);
    const int holes = kTransparentPixels - outline_transparent(p);
    if (holes >= 0 && holes <= static_cast<int>(std::size(kHoles))) return p;
  }
  std::fprintf(stderr, "clock_artgen: no pin length fits the transparent count (%d..%d)\n",
               outline_transparent(make_pins(72)), outline_transparent(make_pins(0)));
  std::exit(1);
}

const Pins& pins() {
  static const Pins p = fitted_pins();
  return p;
}

}  // namespace

Picture digit_picture(int n) {
  Picture p{kDigitWidth, kDigitHeight, {}};
  for (int y = 0; y < kDigitHeight; ++y)
    for (int x = 0; x < kDigitWidth; ++x)
      p.pixels.push_back(tube_pixel(kWindowX + x, kWindowY + y, n, pins()));
  return p;
}

Picture tube_picture() {
  Picture p{kTubeWidth, kTubeHeight, {}};
  for (int y = 0; y < kTubeHeight; ++y)
    for (int x = 0; x < kTubeWidth; ++x) p.pixels.push_back(tube_pixel(x, y, 1, pins()));
  const int holes = kTransparentPixels - outline_transparent(pins());
  for (int i = 0; i < holes; ++i) p.pixels[kHoles[i].y * kTubeWidth + kHoles[i].x] = 0;
  // The window holds the numeral 1 exactly as its own picture has it.
  const Picture one = digit_picture(1);
  for (int y = 0; y < kDigitHeight; ++y)
    for (int x = 0; x < kDigitWidth; ++x)
      p.pixels[(kWindowY + y) * kTubeWidth + kWindowX + x] = one.at(x, y);
  return p;
}

}  // namespace artgen
