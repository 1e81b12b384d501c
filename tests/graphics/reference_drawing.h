// The point rule of every depth written out as defined, and lines and glyphs
// built from it one clipped point at a time, for tests to hold the
// library's clipped-once, stepped-through-memory paths against.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "blend_rule.h"

namespace fbrt::test {

// The size of a pixel for points, by the depth tests of the point operation.
inline std::uint32_t point_bytes(std::uint32_t depth) {
  return depth <= 8 ? 1 : depth <= 23 ? 2 : 4;
}

// What a point of `colour` leaves in a pixel that held `old`.
inline std::uint32_t point_rule(std::uint32_t depth, std::uint32_t old, std::uint32_t colour) {
  if (depth < 8) return (colour & 0x80) ? ((colour ^ old) & 127) : (colour & 255);
  if (depth == 8) return colour & 255;
  if (depth <= 23) return colour & 0xFFFF;
  if (depth == 24) return colour | 0xFF000000u;
  return bit_serial_blend(colour, old);
}

// The dash pattern of a line colour, by the depth tests of the line.
inline std::uint32_t pattern_rule(std::uint32_t depth, std::uint32_t colour) {
  if (depth < 16) return (colour >> 8) & 255;
  if (depth <= 24) return colour >> 24;
  return 0;
}

// A screen of width x height2 pixels kept in a vector, drawn on by the rules.
struct ReferenceScreen {
  std::uint32_t depth, width, height2;
  std::vector<std::uint8_t> bytes;

  ReferenceScreen(std::uint32_t d, std::uint32_t w, std::uint32_t h2, const void* from)
      : depth(d), width(w), height2(h2), bytes(std::size_t{w} * h2 * point_bytes(d)) {
    std::memcpy(bytes.data(), from, bytes.size());
  }

  // The point operation with its clip, 32-bit coordinates as it is given.
  void plot(std::int32_t x, std::int32_t y, std::uint32_t colour) {
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    if (ux >= width || uy >= height2) return;
    const std::uint32_t n = point_bytes(depth);
    std::uint8_t* p = bytes.data() + (std::size_t{uy} * width + ux) * n;
    std::uint32_t old = 0;
    std::memcpy(&old, p, n);
    const std::uint32_t v = point_rule(depth, old, colour);
    std::memcpy(p, &v, n);
  }

  // The read operation: the raw pixel at the depths that read, else 0.
  std::uint32_t read(std::int32_t x, std::int32_t y) const {
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    if (ux >= width || uy >= height2) return 0;
    if (depth != 0 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    const std::uint32_t n = point_bytes(depth);
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + (std::size_t{uy} * width + ux) * n, n);
    return v;
  }

  // The whole walk of the line, every step, each point clipped on its own.
  void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
            std::uint32_t colour) {
    std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    const bool xm = dx >= dy;
    const std::int64_t major = xm ? dx : dy, minor = xm ? dy : dx;
    std::int64_t e = 2 * minor - major;
    std::uint32_t pattern = pattern_rule(depth, colour);
    std::int64_t x = x0, y = y0;
    for (std::int64_t i = 0;; ++i) {
      const std::uint32_t skip = (pattern >> 7) & 1u;
      pattern = ((pattern << 1) | skip) & 255u;
      if (!skip) plot(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
      if (i == major) break;
      if (e < 0) {
        e += 2 * minor;
        if (xm)
          x += sx;
        else
          y += sy;
      } else {
        e += 2 * (minor - major);
        x += sx;
        y += sy;
      }
    }
  }

  // A glyph as the text device defines it: with distinct colours every pixel
  // of the cell, with equal ones only the set pixels, with bit 7 added.
  void glyph(const std::uint8_t* rows, std::int32_t h, std::int32_t x0, std::int32_t y0,
             std::uint32_t fg, std::uint32_t bg) {
    const auto plus = [](std::int32_t a, std::int32_t b) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                       static_cast<std::uint32_t>(b));
    };
    for (std::int32_t r = 0; r < h; ++r)
      for (std::int32_t k = 0; k < 8; ++k) {
        const bool set = (rows[r] << k) & 0x80;
        if (fg != bg)
          plot(plus(x0, k), plus(y0, r), set ? fg : bg);
        else if (set)
          plot(plus(x0, k), plus(y0, r), fg | 0x80u);
      }
  }
};

}  // namespace fbrt::test
