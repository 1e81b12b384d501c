// How a point of each depth class changes the pixel it lands on. A store
// either puts a value that depends on the colour alone (`fixed`), or, where
// `combines` says so, a value computed from the colour and the old pixel.
// The routines of depth_routines.h are written once over these.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/dseg.h"
#include "graphics/blend.h"
#include "graphics/depth.h"

namespace fbrt::stores {

// Pixels are moved with memcpy: the application may have placed framebuf
// anywhere, so a pixel need not be aligned to its size.
template <class T>
inline T load(Addr a) {
  T v;
  std::memcpy(&v, ptr(a), sizeof v);
  return v;
}
template <class T>
inline void store(Addr a, T v) {
  std::memcpy(ptr(a), &v, sizeof v);
}

// Class 0: a colour with bit 7 set asks for an exclusive-or with the old
// byte, which keeps the result below 128.
struct Xor8 {
  using Pixel = std::uint8_t;
  static constexpr Store kind = Store::xor8;
  static bool combines(u32 c) { return (c & 0x80u) != 0; }
  static Pixel fixed(u32 c) { return static_cast<Pixel>(c); }
  static Pixel combine(Pixel old, u32 c) { return static_cast<Pixel>((c ^ old) & 127u); }
};

// Class 8 and the narrow 16-bit pixels: the colour's low bits.
template <class T>
struct Plain {
  using Pixel = T;
  static constexpr Store kind = sizeof(T) == 1 ? Store::byte8 : Store::word16;
  static bool combines(u32) { return false; }
  static Pixel fixed(u32 c) { return static_cast<Pixel>(c); }
  static Pixel combine(Pixel, u32 c) { return fixed(c); }
};

// Class 24: 24-bit colour, always opaque.
struct Opaque32 {
  using Pixel = std::uint32_t;
  static constexpr Store kind = Store::opaque32;
  static bool combines(u32) { return false; }
  static Pixel fixed(u32 c) { return c | 0xFF000000u; }
  static Pixel combine(Pixel, u32 c) { return fixed(c); }
};

// Class 32: the top byte is the opacity of the blend. At 255 the result is
// the colour one level darker whatever was there, a plain store; at 0 it is
// the old pixel one level darker; only in between do both take part.
struct Blend32 {
  using Pixel = std::uint32_t;
  static constexpr Store kind = Store::blend32;
  static bool combines(u32 c) { return c < 0xFF000000u; }
  static Pixel fixed(u32 c) { return one_darker_opaque(c); }  // opacity 255
  static Pixel combine(Pixel old, u32 c) {
    return (c >> 24) == 0 ? one_darker(old) : blend(c, old);
  }
};

// The pixel at `a` as a point of `colour` leaves it.
template <class S>
inline typename S::Pixel value(Addr a, u32 colour) {
  using P = typename S::Pixel;
  return S::combines(colour) ? S::combine(load<P>(a), colour) : S::fixed(colour);
}

// One pixel at `a` as a point of `colour` leaves it.
template <class S>
inline void put(Addr a, u32 colour) {
  store<typename S::Pixel>(a, value<S>(a, colour));
}

}  // namespace fbrt::stores
