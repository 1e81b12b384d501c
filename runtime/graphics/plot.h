// One pixel: its place in application memory, and the point and read
// operations that glyphs, highlighting and the pointer share, each clipped
// against the drawable area and then made as the screen's depth class says.
#pragma once

#include <fbrt/points.h>

#include <cstdint>

#include "core/dseg.h"
#include "graphics/blend.h"
#include "graphics/depth.h"
#include "graphics/depth_stores.h"

namespace fbrt {

// The application address of pixel number y x scrwidth + x for pixels of
// `bytes` bytes. Every product and sum wraps at 2^32, as 32-bit addresses
// do: whatever the run-state fields hold (they lie in application memory),
// the place stays inside the window, where a wrong one faults.
inline Addr pixel_addr(u32 x, u32 y, u32 bytes) {
  return dseg.framebuf + (y * dseg.scrwidth + x) * bytes;
}

// Pixel value `v` at `a`, in row y, recorded as a change where the screen
// is emulated (fbrt/points.h holds the rule, which intr41 shares).
using detail::set_pixel;

// One point of the class at (x, y) inside the drawable area. A single point
// costs too little for a call through the descriptor (the indirect call
// made intr41 half as slow again), so the store is chosen here, inline,
// from the kind the descriptor names: class 8 first, then 16, then classes
// 24 and 32 together. At 32, opacity 255 (a plain opaque colour there) is
// the common case and a store like class 24's.
inline void put_point(Store store, u32 x, u32 y, u32 colour) {
  using namespace stores;
  if (store == Store::byte8) {
    const Addr a = pixel_addr(x, y, 1);
    return set_pixel(a, value<Plain<std::uint8_t>>(a, colour), y);
  }
  if (store == Store::word16) {
    const Addr a = pixel_addr(x, y, 2);
    return set_pixel(a, value<Plain<std::uint16_t>>(a, colour), y);
  }
  if (store >= Store::opaque32) {
    const Addr a = pixel_addr(x, y, 4);
    const bool blends = store == Store::blend32;
    if (blends && Blend32::combines(colour)) [[unlikely]]
      return set_pixel(a, Blend32::combine(load<std::uint32_t>(a), colour), y);
    return set_pixel(a, blends ? Blend32::fixed(colour) : Opaque32::fixed(colour), y);
  }
  const Addr a = pixel_addr(x, y, 1);
  set_pixel(a, value<Xor8>(a, colour), y);
}

inline u32 get_point(const DepthClass& cls, u32 x, u32 y) {
  switch (cls.read_bytes) {
    case 1:
      return stores::load<std::uint8_t>(pixel_addr(x, y, 1));
    case 2:
      return stores::load<std::uint16_t>(pixel_addr(x, y, 2));
    case 4:
      return stores::load<std::uint32_t>(pixel_addr(x, y, 4));
    default:
      return 0;
  }
}

// The point operation without the pen: clips against the drawable area,
// comparing as unsigned numbers so that negative coordinates are outside.
inline void plot(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  put_point(screen_class().store, ux, uy, colour);
}

// The pen, and the point operation with it: the pen moves to (x, y) whether
// or not the point is drawn.
inline void move_pen(std::int32_t x, std::int32_t y) {
  dseg.penx = x;
  dseg.peny = y;
}

inline void point(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  move_pen(x, y);
  plot(x, y, colour);
}

// The read operation: the raw pixel, or 0 outside the drawable area and at
// depths that have no pixel size of their own.
inline std::uint32_t read_pixel(std::int32_t x, std::int32_t y) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return 0;
  return get_point(screen_class(), ux, uy);
}

}  // namespace fbrt
