// A pixel format as the kernel describes one: bytes per pixel and where each
// colour component lies in a pixel (fb_bitfield: offset and length). The
// library draws in three of them (palette indices, RGB 5:6:5, 0xXXRRGGBB in
// 32 bits); a device may report any other, which the presenter converts to.
// The mode decision, the converters, the virtual framebuffer and the DRM
// output all describe pixels with this one record.
#pragma once

#include <linux/fb.h>

#include <cstdint>

namespace fbrt {

struct PixelFormat {
  std::uint32_t bytes_per_pixel = 4;
  fb_bitfield red{16, 8, 0};
  fb_bitfield green{8, 8, 0};
  fb_bitfield blue{0, 8, 0};

  constexpr std::uint32_t bits() const { return 8 * bytes_per_pixel; }
  // One byte a pixel: an index into the colour map, no components.
  constexpr bool indexed() const { return bytes_per_pixel == 1; }
};

inline constexpr PixelFormat kIndexed8{1, {0, 8, 0}, {0, 8, 0}, {0, 8, 0}};
inline constexpr PixelFormat kRgb565{2, {11, 5, 0}, {5, 6, 0}, {0, 5, 0}};
inline constexpr PixelFormat kXrgb8888{4, {16, 8, 0}, {8, 8, 0}, {0, 8, 0}};
// Formats devices report that the library does not draw in: red in the
// lowest byte, and 8:8:8 packed in three bytes, either way round.
inline constexpr PixelFormat kXbgr8888{4, {0, 8, 0}, {8, 8, 0}, {16, 8, 0}};
inline constexpr PixelFormat kRgb888{3, {16, 8, 0}, {8, 8, 0}, {0, 8, 0}};
inline constexpr PixelFormat kBgr888{3, {0, 8, 0}, {8, 8, 0}, {16, 8, 0}};

constexpr bool same_field(const fb_bitfield& a, const fb_bitfield& b) {
  return a.offset == b.offset && a.length == b.length;
}

// The same pixels: size and the three components (an indexed format has no
// components to compare).
constexpr bool same_format(const PixelFormat& a, const PixelFormat& b) {
  if (a.bytes_per_pixel != b.bytes_per_pixel) return false;
  if (a.indexed()) return true;
  return same_field(a.red, b.red) && same_field(a.green, b.green) && same_field(a.blue, b.blue);
}

// Whether a component's field lies inside a pixel of `bits` bits, so that
// its offset and length shift and mask the pixel's value within its word. A
// field outside (from a device or a file that reports nonsense) is refused
// wherever pixels are read or made: a reader refuses the pixels, the
// converter gives the component nothing. A field of length 0 is a
// component the pixel does not have.
inline bool field_fits(const fb_bitfield& f, std::uint32_t bits) {
  return f.length == 0 || (f.offset < bits && f.length <= bits - f.offset);
}

// `f` where it fits a pixel of `bits` bits, else a field of no bits: what a
// picture's reader takes a pixel's component from.
inline fb_bitfield fitted_field(const fb_bitfield& f, std::uint32_t bits) {
  return field_fits(f, bits) ? f : fb_bitfield{};
}

// The component of a fitted field in `pixel`, widened to 8 bits by
// repeating its top bits below it (31 of 5 bits becomes 255); 0 for a field
// of no bits.
inline std::uint8_t widen_field(std::uint32_t pixel, const fb_bitfield& f) {
  if (f.length == 0) return 0;
  const std::uint32_t length = f.length > 8 ? 8 : f.length;
  const std::uint32_t v = (pixel >> (f.offset + f.length - length)) & ((1u << length) - 1);
  std::uint32_t out = 0, bits = 0;
  for (; bits < 8; bits += length) out = (out << length) | v;
  return static_cast<std::uint8_t>(out >> (bits - 8));
}

// The format the library draws in at `bits` bits per pixel (8, 16 or 32).
inline const PixelFormat& drawn_format(std::uint32_t bits) {
  return bits == 8 ? kIndexed8 : bits == 16 ? kRgb565 : kXrgb8888;
}

// What a device's variable screen information says its pixels are.
inline PixelFormat format_of(const fb_var_screeninfo& v) {
  return PixelFormat{v.bits_per_pixel / 8, v.red, v.green, v.blue};
}

// Writes `f` into `v` as a driver reports it: the bits per pixel and the
// fields, with the top byte of a 32-bit pixel as its transparency field.
inline void set_format(fb_var_screeninfo& v, const PixelFormat& f) {
  v.bits_per_pixel = f.bits();
  v.red = f.red;
  v.green = f.green;
  v.blue = f.blue;
  v.transp = f.bytes_per_pixel == 4 ? fb_bitfield{24, 8, 0} : fb_bitfield{0, 0, 0};
}

}  // namespace fbrt
