// The size of fbview's window for a picture, from the room the desktop
// gives it; apart from SDL, so that the rule can be tested on its own.
#pragma once

#include <cstdint>

namespace fbview {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

// X11 coordinates are signed 16-bit numbers: a window may be wider, but no
// pixel beyond this one can be drawn or read, and a side above 65535 does
// not even reach the server whole (it wraps, and the server refuses it).
inline constexpr std::uint32_t kLargestSide = 32767;
inline constexpr std::uint32_t kLargestScale = 16;

struct Window {
  Size size;
  // Every picture pixel is scale x scale window pixels; 0: the picture is
  // scaled down to the window.
  std::uint32_t scale = 1;
};

// `room` is the desktop's usable area less the window's frame. Without a
// scale asked for (0), the largest whole factor up to 16 whose window fits
// the room; a picture that does not fit even once is scaled down to fit it.
// A scale asked for is kept as long as no side exceeds kLargestSide, else
// the largest one that keeps within it, else the picture is scaled down to
// the room.
Window window_for(Size picture, Size room, std::uint32_t scale);

}  // namespace fbview
