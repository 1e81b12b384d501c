// The points both sides of the program draw: at the screen's depth, from
// one before the screen to one past both pages, opaque and translucent
// colours (class 32 takes both paths), over a screen of one byte value.
#pragma once

#include <fbrt/intrinsics.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace points {

struct Drawn {
  std::vector<std::uint8_t> pixels;
  std::vector<std::int32_t> pens;
  bool operator==(const Drawn&) const = default;
};

template <class Point>
Drawn draw(Point point) {
  const fbrt::ScreenRecord s = fbrt::screen_record();
  const std::uint32_t bytes = s.depth < 16 ? 1 : s.depth == 16 ? 2 : 4;
  const std::size_t size = std::size_t(s.width) * s.drawable_height * bytes;
  std::memset(fbrt::ptr(s.framebuf), 0x5A, size);
  Drawn d;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    state = state * 1103515245u + 12345u;
    const auto x = static_cast<std::int32_t>((state >> 8) % (s.width + 2)) - 1;
    const auto y = static_cast<std::int32_t>((state >> 16) % (s.drawable_height + 2)) - 1;
    const auto colour = static_cast<std::int32_t>(state * 2654435761u | (i % 3 ? 0xFF000000u : 0));
    point(x, y, colour);
    d.pens.push_back(fbrt::screen_record().pen_x);
    d.pens.push_back(fbrt::screen_record().pen_y);
  }
  const auto* p = fbrt::ptr<std::uint8_t>(s.framebuf);
  d.pixels.assign(p, p + size);
  return d;
}

// Through intr41 called by name (points_by_name.cpp).
Drawn by_name();

}  // namespace points
