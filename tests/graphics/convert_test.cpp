// Every way the converter has of turning a page into display pixels, against
// the conversion rule written out here on its own: each source depth onto
// each kind of device fields, at 1x, 2x, the larger factors and below 1x,
// on odd display sizes and row widths that leave vector loops a tail.
#include "display/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fbrt::present;
using fbrt::PixelFormat;

// A component of `c16` (the colour map's 16 bits) in field `f`: its top
// `length` bits at `offset`.
std::uint32_t field(std::uint32_t c16, const fb_bitfield& f) {
  const std::uint32_t length = std::min<std::uint32_t>(f.length, 16);
  const std::uint32_t offset = std::min<std::uint32_t>(f.offset, 31);
  return (c16 >> (16 - length)) << offset;
}

std::uint32_t pack(const PixelFormat& d, std::uint32_t r16, std::uint32_t g16, std::uint32_t b16) {
  return field(r16, d.red) | field(g16, d.green) | field(b16, d.blue);
}

// The device pixel of source value v, as the conversion rule has it: an
// 8-bit component c stands for c * 257, a 5:6:5 component for its 8-bit
// widening by repeated top bits, and a 32-bit source on a device of its own
// fields keeps its top byte.
std::uint32_t device_pixel(std::uint32_t src_bpp, std::uint32_t v, const PixelFormat& d,
                           const Palette& pal) {
  if (src_bpp == 1) return pack(d, pal.red[v], pal.green[v], pal.blue[v]);
  if (src_bpp == 2) {
    const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return pack(d, (r << 3 | r >> 2) * 257, (g << 2 | g >> 4) * 257, (b << 3 | b >> 2) * 257);
  }
  if (same_format(d, fbrt::kXrgb8888)) return v;
  return pack(d, ((v >> 16) & 255) * 257, ((v >> 8) & 255) * 257, (v & 255) * 257);
}

std::uint32_t low_bytes(std::uint32_t v, std::uint32_t n) {
  return n == 4 ? v : v & ((1u << (8 * n)) - 1);
}

struct Device {
  const char* name;
  PixelFormat format;
};

const Device kDevices[] = {
    {"5:6:5", fbrt::kRgb565},
    {"8888", fbrt::kXrgb8888},
    {"8888 red first", {4, {0, 8, 0}, {8, 8, 0}, {16, 8, 0}}},
    {"888", {3, {16, 8, 0}, {8, 8, 0}, {0, 8, 0}}},
    {"888 red first", {3, {0, 8, 0}, {8, 8, 0}, {16, 8, 0}}},
    // Fields no loop is written for: the general tables.
    {"5:5:5", {2, {10, 5, 0}, {5, 5, 0}, {0, 5, 0}}},
    {"5:6:5 red last", {2, {0, 5, 0}, {5, 6, 0}, {11, 5, 0}}},
    {"4:4:4 in 16 bits", {2, {8, 4, 0}, {4, 4, 0}, {0, 4, 0}}},
    {"10:10:10 in 32 bits", {4, {20, 10, 0}, {10, 10, 0}, {0, 10, 0}}},
    {"8:8:8 in 24 bits, green first", {3, {8, 8, 0}, {16, 8, 0}, {0, 8, 0}}},
};

struct Geometry {
  std::uint32_t w, h, W, H;
};

// Factors 1, 2, 3, 4, 5 and 7, each on a display a little larger than the
// picture, and three ratios below 1x; widths of 1, 7, 37 and 70 pixels.
std::vector<Geometry> geometries() {
  std::vector<Geometry> g;
  for (std::uint32_t w : {1u, 7u, 37u, 70u}) {
    const std::uint32_t h = 3;
    for (std::uint32_t k : {1u, 2u, 3u, 4u, 5u, 7u}) g.push_back({w, h, k * w + k % 2, k * h + 1});
    // Below 1x: a column in three dropped, three in eight, one in all.
    if (w > 1)
      for (std::uint32_t W : {w * 2 / 3, w * 5 / 8, w - 1}) g.push_back({w, h, W, h});
  }
  return g;
}

// The page of random pixels and the palette of random 16-bit components.
struct Fixture {
  explicit Fixture(std::uint32_t seed) : state(seed) {
    for (int i = 0; i < 256; ++i) {
      pal.red[i] = static_cast<std::uint16_t>(next());
      pal.green[i] = static_cast<std::uint16_t>(next());
      pal.blue[i] = static_cast<std::uint16_t>(next());
    }
  }
  std::uint32_t next() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  }
  std::uint32_t state;
  Palette pal;
};

// The first pixel of a whole frame written by `conv` that differs from the
// rule, or a byte written outside the picture; an empty text when none.
std::string first_fault(const Converter& conv, const std::vector<std::uint8_t>& page,
                        std::uint32_t src_bpp, const Geometry& g, const PixelFormat& d,
                        const Palette& pal) {
  const std::uint32_t bpp = d.bytes_per_pixel, line = g.W * bpp + 3;
  std::vector<std::uint8_t> frame(std::size_t{line} * g.H, 0xEE);
  const std::atomic<int> running{0};
  conv.write(page.data(), nullptr, nullptr, frame.data(), line, running);
  const Placement& p = conv.placement();
  for (std::uint32_t Y = 0; Y < g.H; ++Y)
    for (std::uint32_t b = 0; b < line; ++b) {
      const std::uint32_t X = b / bpp;
      const bool inside = Y >= p.top && Y < p.top + p.height && X >= p.left &&
                          X < p.left + p.width && b < g.W * bpp;
      const std::uint8_t got = frame[std::size_t{Y} * line + b];
      std::uint8_t want = 0xEE;
      if (inside) {
        const std::uint32_t x = X - p.left, y = Y - p.top;
        const std::uint32_t sx = p.factor ? x / p.factor : x * g.w / p.width;
        const std::uint32_t sy = p.factor ? y / p.factor : y * g.h / p.height;
        std::uint32_t v = 0;
        std::memcpy(&v, page.data() + (std::size_t{sy} * g.w + sx) * src_bpp, src_bpp);
        const std::uint32_t pixel = low_bytes(device_pixel(src_bpp, v, d, pal), bpp);
        want = static_cast<std::uint8_t>(pixel >> (8 * (b % bpp)));
      }
      if (got != want)
        return "byte " + std::to_string(b % bpp) + " of (" + std::to_string(X) + ", " +
               std::to_string(Y) + ") is " + std::to_string(got) + ", not " + std::to_string(want) +
               (inside ? "" : " (outside the picture)");
    }
  return "";
}

void every_conversion_is_exact() {
  Fixture fx(0x2545F491u);
  for (const Device& dev : kDevices)
    for (std::uint32_t src_bpp : {1u, 2u, 4u})
      for (const Geometry& g : geometries()) {
        std::vector<std::uint8_t> page(std::size_t{g.w} * g.h * src_bpp);
        for (auto& b : page) b = static_cast<std::uint8_t>(fx.next() >> 7);
        Converter conv(g.w, g.h, src_bpp, dev.format, g.W, g.H);
        conv.set_palette(fx.pal);
        EXPECT_EQ(first_fault(conv, page, src_bpp, g, dev.format, fx.pal), "")
            << 8 * src_bpp << " bits onto " << dev.name << ", " << g.w << "x" << g.h << " on "
            << g.W << "x" << g.H << " (factor " << conv.placement().factor << ")";
      }
}

TEST(Conversions, EverySourceOntoEveryDeviceAtEveryScaleIsTheRulesPixel) {
  every_conversion_is_exact();
}

#if FBRT_CONVERT_AVX2
// The loops without AVX2, which a processor that has it never takes.
TEST(Conversions, TheLoopsWithoutAvx2GiveTheSamePixels) {
  Converter::take_avx2 = false;
  every_conversion_is_exact();
  Converter::take_avx2 = true;
}
#endif

// Each component's extremes and the bits next to them, pixel by pixel: the
// widening of 5:6:5 and the truncation to fewer bits at their edges.
TEST(Conversions, ComponentEdgesOfEverySourceValue) {
  Palette pal;
  for (std::uint32_t src_bpp : {2u, 4u})
    for (const Device& dev : kDevices) {
      // Every 5:6:5 value; for 0xAARRGGBB every value of each byte with
      // the others at a pattern.
      std::vector<std::uint32_t> values;
      if (src_bpp == 2)
        for (std::uint32_t v = 0; v < 65536; ++v) values.push_back(v);
      else
        for (std::uint32_t i = 0; i < 256; ++i)
          for (std::uint32_t shift : {0u, 8u, 16u, 24u})
            values.push_back((0xA55AC33Cu & ~(255u << shift)) | i << shift);
      const auto n = static_cast<std::uint32_t>(values.size());
      std::vector<std::uint8_t> src(std::size_t{n} * src_bpp);
      for (std::uint32_t i = 0; i < n; ++i)
        std::memcpy(src.data() + std::size_t{i} * src_bpp, &values[i], src_bpp);
      const Converter conv(n, 1, src_bpp, dev.format, n, 1);
      const std::uint32_t bpp = dev.format.bytes_per_pixel;
      std::vector<std::uint8_t> out(std::size_t{n} * bpp + 4, 0xEE);
      conv.row(src.data(), out.data());
      std::uint32_t wrong = 0, first = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t got = 0;
        std::memcpy(&got, out.data() + std::size_t{i} * bpp, bpp);
        if (got != low_bytes(device_pixel(src_bpp, values[i], dev.format, pal), bpp) &&
            wrong++ == 0)
          first = values[i];
      }
      EXPECT_EQ(wrong, 0u) << 8 * src_bpp << " bits onto " << dev.name << ", first at 0x"
                           << std::hex << first;
      EXPECT_EQ(out[std::size_t{n} * bpp], 0xEE) << dev.name << ": wrote past the row";
    }
}

}  // namespace
