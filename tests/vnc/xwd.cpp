/*
 * Turns a window dump into rows of 8-bit red, green and blue. The whole file is loaded and its
 * header decoded and checked first; then each pixel is put together in the dump's byte order and
 * split by the colour masks. The image is touched only after the checks, so a refused dump leaves
 * it as it was.
 */
#include "vnc/xwd.h"

#include <cstdint>

#include "support/files.h"

namespace fbrt::test {

namespace {

// The header's words, in order, as <X11/XWDFile.h> names them.
enum Word {
  header_size,
  file_version,
  pixmap_format,
  pixmap_depth,
  pixmap_width,
  pixmap_height,
  xoffset,
  byte_order,
  bitmap_unit,
  bitmap_bit_order,
  bitmap_pad,
  bits_per_pixel,
  bytes_per_line,
  visual_class,
  red_mask,
  green_mask,
  blue_mask,
  bits_per_rgb,
  colormap_entries,
  ncolors,
  // Set by hand, as the names above stop at 20: the header is 25 words, 100 bytes.
  kWords = 25,
};
constexpr std::uint32_t kZPixmap = 2, kTrueColor = 4, kColourBytes = 12;

// The caller makes sure that four bytes exist at `at`. Without the cast a byte such as 0xFF could
// be sign-extended and overwrite the higher bits.
std::uint32_t big_endian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Mask 0x00FF00 takes 0x34 from 0x123456. A zero mask is caught first because __builtin_ctz(0) is
// undefined.
std::uint8_t component(std::uint32_t pixel, std::uint32_t mask) {
  return mask ? static_cast<std::uint8_t>((pixel & mask) >> __builtin_ctz(mask)) : 0;
}

}  // namespace

bool read_xwd(const std::string& path, Image& image) {
  const std::string s = contents(path);
  if (s.size() < kWords * 4) return false;
  std::uint32_t h[kWords];
  for (std::size_t i = 0; i < kWords; ++i) h[i] = big_endian(s, i * 4);
  if (h[file_version] != 7 || h[pixmap_format] != kZPixmap || h[visual_class] != kTrueColor ||
      (h[bits_per_pixel] != 32 && h[bits_per_pixel] != 24))
    return false;
  // header_size also covers the window's name: with 107 and 256 colours the pixels start at 107 +
  // 3072 = 3179.
  const std::size_t pixels = std::size_t{h[header_size]} + std::size_t{h[ncolors]} * kColourBytes;
  const std::size_t bytes = std::size_t{h[bits_per_pixel]} / 8;
  if (s.size() < pixels + std::size_t{h[bytes_per_line]} * h[pixmap_height]) return false;
  image.width = h[pixmap_width];
  image.height = h[pixmap_height];
  image.rgb.resize(std::size_t{image.width} * image.height * 3);
  // Through plain pointers: the sanitizers' builds are unoptimised, and a
  // call for every byte made a window's picture take seconds there.
  const auto* const data = reinterpret_cast<const unsigned char*>(s.data());
  std::uint8_t* out = image.rgb.data();
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Rows are bytes_per_line apart, which may include padding after the last pixel.
    const unsigned char* at = data + pixels + std::size_t{y} * h[bytes_per_line];
    for (std::uint32_t x = 0; x < image.width; ++x, at += bytes, out += 3) {
      // Bytes 56 34 12 00 give 0x00123456 under byte_order 0, and 00 12 34 56 give it otherwise.
      std::uint32_t v = 0;
      // byte_order 0 is the least significant byte first.
      for (std::size_t i = 0; i < bytes; ++i)
        v |= h[byte_order] == 0 ? std::uint32_t{at[i]} << (8 * i)
                                : std::uint32_t{at[i]} << (8 * (bytes - 1 - i));
      out[0] = component(v, h[red_mask]);
      out[1] = component(v, h[green_mask]);
      out[2] = component(v, h[blue_mask]);
    }
  }
  return true;
}

}  // namespace fbrt::test
