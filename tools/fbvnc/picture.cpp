/*
 * Brings source rows of differing pixel formats to one 32-bit form, then compares them with the
 * picture held and copies in the rows that differ. Because converted pixels have a zero top byte,
 * the comparison can work on raw memory without unused bits passing for changes.
 */
#include "picture.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_format.h"

namespace fbvnc {

namespace {

bool is_xrgb(const fb_var_screeninfo& v) {
  return v.bits_per_pixel == 32 && v.red.offset == 16 && v.red.length == 8 && v.green.offset == 8 &&
         v.green.length == 8 && v.blue.offset == 0 && v.blue.length == 8;
}

constexpr std::uint32_t kBand = 16;

}  // namespace

void convert_row(const std::uint8_t* row, const fb_var_screeninfo& var, const ColourMap& map,
                 std::uint32_t* out) {
  const std::uint32_t width = var.xres;
  if (is_xrgb(var)) {
    std::memcpy(out, row, std::size_t{width} * 4);
    // The source's fourth byte may hold anything; left in, it would make equal colours compare as
    // different in lay_over.
    for (std::uint32_t x = 0; x < width; ++x) out[x] &= 0xFFFFFFu;
    return;
  }
  if (var.bits_per_pixel == 8) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The map's components are 16 bits wide and their high byte is kept: 0x8000 becomes 0x80.
      const std::uint8_t i = row[x];
      out[x] = (std::uint32_t{map.red[i]} >> 8) << 16 | (std::uint32_t{map.green[i]} >> 8) << 8 |
               std::uint32_t{map.blue[i]} >> 8;
    }
    return;
  }
  // Rounded up to whole bytes: a 15-bit pixel takes 2.
  const std::uint32_t bytes = (var.bits_per_pixel + 7) / 8;
  // Components as fbshot takes them: a field that does not fit the pixel,
  // which would shift past it, gives nothing.
  const std::uint32_t bits = std::min<std::uint32_t>(var.bits_per_pixel, 32);
  const fb_bitfield red = fbrt::fitted_field(var.red, bits),
                    green = fbrt::fitted_field(var.green, bits),
                    blue = fbrt::fitted_field(var.blue, bits);
  for (std::uint32_t x = 0; x < width; ++x) {
    // Zeroed for each pixel, since a 16-bit or 24-bit one fills only part of it.
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + std::size_t{x} * bytes, std::min<std::uint32_t>(bytes, 4));
    out[x] = std::uint32_t{fbrt::widen_field(pixel, red)} << 16 |
             std::uint32_t{fbrt::widen_field(pixel, green)} << 8 | fbrt::widen_field(pixel, blue);
  }
}

std::vector<Rect> lay_over(std::uint32_t* picture, const std::uint32_t* fresh, std::uint32_t width,
                           std::uint32_t top, std::uint32_t bottom) {
  std::vector<Rect> changed;
  for (std::uint32_t band = top; band < bottom; band += kBand) {
    const std::uint32_t end = std::min(bottom, band + kBand);
    // Starts as an empty rectangle that the first differing row replaces. With width 640 and top
    // 0, changes at pixels 10 to 19 of row 18 and 5 to 7 of row 20 give left 5, right 20, first
    // 18, last 21: a rectangle 15 wide and 3 high.
    std::uint32_t left = width, right = 0, first = end, last = band;
    for (std::uint32_t y = band; y < end; ++y) {
      std::uint32_t* to = picture + std::size_t{y} * width;
      const std::uint32_t* from = fresh + std::size_t{y - top} * width;
      if (std::memcmp(to, from, std::size_t{width} * 4) == 0) continue;
      // The rows are known to differ, so both scans stop at a differing pixel and need no bounds
      // check.
      std::uint32_t l = 0, r = width;
      while (to[l] == from[l]) ++l;
      while (to[r - 1] == from[r - 1]) --r;
      left = std::min(left, l);
      right = std::max(right, r);
      first = std::min(first, y);
      last = y + 1;
      std::memcpy(to, from, std::size_t{width} * 4);
    }
    if (right > left) changed.push_back(Rect{left, first, right - left, last - first});
  }
  return changed;
}

}  // namespace fbvnc
