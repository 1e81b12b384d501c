#include "numerals.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace artgen {

namespace {

struct Point {
  double x, y;
};
using Path = std::vector<Point>;
using Shape = std::vector<Path>;

constexpr double kPi = 3.14159265358979323846;

// The wire is bent within this box; the glow around it stays inside columns
// 8..43 and rows 1..42 of the window.
constexpr double kLeft = 13.5, kRight = 37.5, kTop = 4, kBottom = 39.5, kMidX = 25.5;

// An elliptical arc from angle a0 to a1 (degrees; 0 points right, 90 down).
Path arc(double cx, double cy, double rx, double ry, double a0, double a1) {
  Path p;
  const int steps = static_cast<int>(std::abs(a1 - a0) / 2) + 2;
  for (int i = 0; i <= steps; ++i) {
    const double a = (a0 + (a1 - a0) * i / steps) * kPi / 180;
    p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return p;
}

Path line(Point a, Point b) { return {a, b}; }

Path join(Path a, const Path& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Shape rotated(const Shape& s) {
  Shape r = s;
  for (auto& path : r)
    for (auto& p : path) p = {2 * kMidX - p.x, (kTop + kBottom) - p.y};
  return r;
}

Shape six() {
  // A lower loop and a stem that sweeps up from its left side to the top right.
  const double cy = 28.8, r = 10.6;
  return {arc(kMidX, cy, 11.6, r, 0, 360), arc(kMidX + 12.4, cy, 24.0, 24.5, 180, 258)};
}

std::array<Shape, 10> make_shapes() {
  std::array<Shape, 10> s;
  s[0] = {arc(kMidX, (kTop + kBottom) / 2, 11.8, 17.7, 0, 360)};
  s[1] = {line({27, kTop}, {27, kBottom}), line({27, kTop}, {20.5, 9.5})};
  s[2] = {join(arc(kMidX, 12.6, 11.2, 8.6, 165, 375),
               Path{{34.8, 20.5}, {kLeft, kBottom}, {kRight + 0.5, kBottom}})};
  s[3] = {join(Path{{kLeft + 1, kTop}, {kRight - 0.5, kTop}, {24.5, 16.8}},
               arc(kMidX - 0.5, 28.2, 11.6, 11.3, -90, 150))};
  s[4] = {line({31.5, kTop}, {31.5, kBottom}),
          Path{{31.5, kTop}, {kLeft - 0.5, 28.5}, {kRight + 1.5, 28.5}}};
  s[5] = {join(Path{{kRight - 0.5, kTop}, {16.5, kTop}, {15.8, 18.6}},
               arc(kMidX, 28.0, 11.6, 11.4, -128, 146))};
  s[6] = six();
  s[7] = {Path{{kLeft, kTop}, {kRight + 0.5, kTop}, {20.5, kBottom}}};
  s[8] = {arc(kMidX, 12.2, 9.4, 8.2, 0, 360), arc(kMidX, 30.2, 11.8, 9.3, 0, 360)};
  s[9] = rotated(six());
  return s;
}

double segment_distance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

double numeral_distance(int n, double x, double y) {
  static const std::array<Shape, 10> shapes = make_shapes();
  double best = std::numeric_limits<double>::max();
  for (const Path& path : shapes[n])
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
      best = std::fmin(best, segment_distance({x, y}, path[i], path[i + 1]));
  return best;
}

}  // namespace artgen
