// Colours of the artwork generator: components on the palette's 0..63 scale,
// kept as reals while drawing and rounded only when a pixel is given an index.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace artgen {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
inline Rgb grey(double level) { return {level, level, level}; }

inline double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A repeatable pseudo-random value in [0, 1) for a pixel and a seed, so every
// run of the generator draws the same speckle.
inline double hash01(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                    static_cast<std::uint32_t>(y) * 0xd8163841u ^
                    static_cast<std::uint32_t>(seed) * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFFFFu) / 16777216.0;
}

}  // namespace artgen
