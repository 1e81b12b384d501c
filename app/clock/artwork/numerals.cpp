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

Path join(Path a, const Path& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A bent wire has no sharp corners: each inner point of the path becomes an
// arc of the given radius tangent to both of its segments, so that the glow
// stays as wide in a bend as along the wire.
Path rounded(const Path& p, double radius) {
  Path out{p.front()};
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const Point a = p[i - 1], b = p[i], c = p[i + 1];
    const double la = std::hypot(a.x - b.x, a.y - b.y), lc = std::hypot(c.x - b.x, c.y - b.y);
    const Point u{(a.x - b.x) / la, (a.y - b.y) / la}, v{(c.x - b.x) / lc, (c.y - b.y) / lc};
    const double angle = std::acos(std::fmax(-1, std::fmin(1, u.x * v.x + u.y * v.y)));
    const double t = std::fmin(radius / std::tan(angle / 2), 0.45 * std::fmin(la, lc));
    const double r = t * std::tan(angle / 2);
    const Point p1{b.x + u.x * t, b.y + u.y * t}, p2{b.x + v.x * t, b.y + v.y * t};
    const double bl = std::hypot(u.x + v.x, u.y + v.y);
    const double k = r / std::sin(angle / 2);
    const Point centre{b.x + (u.x + v.x) / bl * k, b.y + (u.y + v.y) / bl * k};
    double a0 = std::atan2(p1.y - centre.y, p1.x - centre.x);
    double a1 = std::atan2(p2.y - centre.y, p2.x - centre.x);
    if (a1 - a0 > kPi) a1 -= 2 * kPi;
    if (a0 - a1 > kPi) a1 += 2 * kPi;
    for (int s = 0; s <= 12; ++s) {
      const double at = a0 + (a1 - a0) * s / 12;
      out.push_back({centre.x + r * std::cos(at), centre.y + r * std::sin(at)});
    }
  }
  out.push_back(p.back());
  return out;
}

// The eight: two rings, the upper one smaller, welded by a short neck. The
// rings stay a little more than a stroke apart, so that where they meet the
// light does not swell into a blob.
Shape eight() {
  constexpr double gap = 5.5, upper = 7.0, lower = (kBottom - kTop - gap) / 2 - upper;
  const double neck_top = kTop + 2 * upper, neck_bottom = neck_top + gap;
  return {arc(kMidX, kTop + upper, 9.0, upper, 0, 360),
          arc(kMidX, kBottom - lower, 11.6, lower, 0, 360),
          Path{{kMidX, neck_top}, {kMidX, neck_bottom}}};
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
  s[1] = {rounded(Path{{27, kBottom}, {27, kTop}, {20.5, 9.5}}, 3.0)};
  s[2] = {join(arc(kMidX, 12.6, 11.2, 8.6, 165, 375),
               rounded(Path{{34.8, 20.5}, {kLeft, kBottom}, {kRight + 0.5, kBottom}}, 3.0))};
  s[3] = {join(rounded(Path{{kLeft + 1, kTop}, {kRight - 0.5, kTop}, {24.5, 16.8}}, 3.0),
               arc(kMidX - 0.5, 28.2, 11.6, 11.3, -90, 150))};
  // The peak of the four is a tight bend; its corner lies above the top so
  // that the bent wire reaches it.
  s[4] = {rounded(
      Path{{31.5, kBottom}, {31.5, kTop - 6.4}, {kLeft - 0.5, 28.5}, {kRight + 1.5, 28.5}}, 2.5)};
  s[5] = {join(Path{{kRight - 0.5, kTop}, {16.5, kTop}, {15.8, 18.6}},
               arc(kMidX, 28.0, 11.6, 11.4, -128, 146))};
  s[6] = six();
  s[7] = {rounded(Path{{kLeft, kTop}, {kRight + 0.5, kTop}, {20.5, kBottom}}, 3.0)};
  s[8] = eight();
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
