// The presenter's parts on their own: where a picture lands on a display,
// how a row becomes the device's pixels, and which rows are found changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/convert.h"

namespace {

using namespace fbrt::present;
using fbrt::kRgb565;
using fbrt::kXrgb8888;
using fbrt::PixelFormat;

TEST(Placement, WholeFactorsCentredAndTheBestFitBelowOne) {
  struct Case {
    std::uint32_t w, h, W, H;
    Placement want;
  };
  // The wanted values are factor, width, height, left and top. For 640x480 the ratios are 3 and
  // 2.25, so the factor is 2, the picture 1280x960 and the margins 640 / 2 and 120 / 2. Factor 0
  // stands for a reduced picture. In the last case the height would come to 0.0192 rows and is
  // held at 1, and the odd margin of 1079 rounds down to 539.
  const Case cases[] = {
      {640, 480, 1920, 1080, {2, 1280, 960, 320, 60}},
      {320, 200, 1920, 1080, {5, 1600, 1000, 160, 40}},
      {1280, 1024, 1920, 1080, {1, 1280, 1024, 320, 28}},
      {1920, 1080, 1920, 1080, {1, 1920, 1080, 0, 0}},
      // Below 1x: the smaller ratio, 600 / 1024 here, as an exact fraction.
      {1280, 1024, 800, 600, {0, 750, 600, 25, 0}},
      {1024, 768, 800, 800, {0, 800, 600, 0, 100}},
      {100000, 1, 1920, 1080, {0, 1920, 1, 0, 539}},
  };
  for (const Case& c : cases) {
    const Placement p = place(c.w, c.h, c.W, c.H);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.W << "x" << c.H);
    EXPECT_EQ(p.factor, c.want.factor);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
    EXPECT_EQ(p.left, c.want.left);
    EXPECT_EQ(p.top, c.want.top);
  }
}

PixelFormat bgr888() { return {3, {0, 8, 0}, {8, 8, 0}, {16, 8, 0}}; }
PixelFormat rgb555() { return {2, {10, 5, 0}, {5, 5, 0}, {0, 5, 0}}; }

std::uint32_t pixel_at(const std::vector<std::uint8_t>& row, std::uint32_t x, std::uint32_t bpp) {
  // Starts at zero because two and three byte pixels fill only the low bytes of v.
  std::uint32_t v = 0;
  std::memcpy(&v, row.data() + x * bpp, bpp);
  return v;
}

// One source pixel through a 1x converter to each kind of device.
TEST(Conversion, EachSourceDepthToEachDeviceFormat) {
  Palette pal;
  pal.red[7] = 0xFF00;
  pal.green[7] = 0x8000;
  pal.blue[7] = 0x1234;
  struct Case {
    const char* what;
    std::uint32_t src_bpp;
    std::uint32_t src;  // the source pixel
    PixelFormat dev;
    std::uint32_t want;
  };
  const Case cases[] = {
      // Palette components c become c >> (16 - length).
      {"palette to 5:6:5", 1, 7, kRgb565, 31u << 11 | 32u << 5 | 2u},
      {"palette to 8888", 1, 7, kXrgb8888, 0xFF8012},
      {"palette to 888 in BGR order", 1, 7, bgr888(), 0x1280FF},
      {"palette to 5:5:5", 1, 7, rgb555(), 31u << 10 | 16u << 5 | 2u},
      // 5:6:5 components widen by repeating their top bits.
      {"5:6:5 to 8888", 2, 0x8410, kXrgb8888, 0x848284},
      {"5:6:5 white to 8888", 2, 0xFFFF, kXrgb8888, 0xFFFFFF},
      {"5:6:5 to itself", 2, 0xF81F, kRgb565, 0xF81F},
      {"5:6:5 to 5:5:5", 2, 0x07E0, rgb555(), 31u << 5},
      {"8888 to 5:6:5", 4, 0xFF12F0A8, kRgb565,
       (0x12u >> 3) << 11 | (0xF0u >> 2) << 5 | 0xA8u >> 3},
      {"8888 to itself keeps the top byte", 4, 0xFF123456, kXrgb8888, 0xFF123456},
      {"8888 to 888", 4, 0x00ABCDEF, bgr888(), 0xEFCDAB},
      // A field outside the device's pixel gets nothing, by the rule the
      // snapshot reader refuses it by.
      {"8888 to a red field past the pixel", 4, 0x00ABCDEF,
       PixelFormat{4, {40, 8, 0}, {8, 8, 0}, {0, 8, 0}}, 0x00CDEF},
      {"8888 to a red field that wraps", 4, 0x00ABCDEF,
       PixelFormat{4, {0xfffffff8, 8, 0}, {8, 8, 0}, {0, 8, 0}}, 0x00CDEF},
  };
  for (const Case& c : cases) {
    Converter conv(1, 1, c.src_bpp, c.dev, 1, 1);
    conv.set_palette(pal);
    std::uint8_t src[4];
    std::memcpy(src, &c.src, 4);
    std::vector<std::uint8_t> out(8, 0xEE);
    conv.row(src, out.data());
    EXPECT_EQ(pixel_at(out, 0, c.dev.bytes_per_pixel), c.want) << c.what;
    EXPECT_EQ(out[c.dev.bytes_per_pixel], 0xEE) << c.what << ": wrote past the pixel";
  }
}

// A row of distinct pixels, enlarged and reduced: every display pixel takes
// the source pixel the scaling rule names.
TEST(Conversion, RowsAreScaledUpAndDownPixelForPixel) {
  Palette pal;
  for (int i = 0; i < 256; ++i) pal.blue[i] = static_cast<std::uint16_t>(i << 8);
  struct Case {
    std::uint32_t w, W, H;
  };
  for (const Case& c :
       {Case{10, 30, 3}, Case{10, 20, 2}, Case{10, 10, 1}, Case{10, 7, 1}, Case{7, 3, 3}}) {
    Converter conv(c.w, 1, 1, kXrgb8888, c.W, c.H);
    conv.set_palette(pal);
    std::vector<std::uint8_t> src(c.w);
    for (std::uint32_t x = 0; x < c.w; ++x) src[x] = static_cast<std::uint8_t>(10 + x);
    const Placement& p = conv.placement();
    std::vector<std::uint8_t> out(std::size_t{p.width} * 4 + 4, 0xEE);
    conv.row(src.data(), out.data());
    for (std::uint32_t X = 0; X < p.width; ++X) {
      const std::uint32_t sx = p.factor ? X / p.factor : X * c.w / p.width;
      EXPECT_EQ(pixel_at(out, X, 4), 10 + sx) << c.w << " on " << c.W << " at " << X;
    }
    EXPECT_EQ(out[std::size_t{p.width} * 4], 0xEE) << c.w << " on " << c.W;
  }
}

TEST(Conversion, DisplayRowsNameTheirSourceRows) {
  const Converter up(4, 3, 1, kXrgb8888, 12, 9);  // factor 3
  EXPECT_EQ(up.source_row(0), 0u);
  EXPECT_EQ(up.source_row(2), 0u);
  EXPECT_EQ(up.source_row(3), 1u);
  EXPECT_EQ(up.source_row(8), 2u);
  const Converter down(10, 10, 1, kXrgb8888, 4, 4);  // 4 x 4
  const std::uint32_t want[] = {0, 2, 5, 7};
  for (std::uint32_t y = 0; y < 4; ++y) EXPECT_EQ(down.source_row(y), want[y]) << y;
}

// Whole frames through write(), on every way it has of writing rows: only
// the display rows of source rows flagged in either list are written, each
// pixel the source pixel the scaling rule names, nothing past the picture;
// the rows written are reported, and a halt stops it before the first.
TEST(Conversion, WriteFillsTheDisplayRowsOfFlaggedSourceRowsOnly) {
  constexpr std::uint32_t w = 8, h = 4;
  Palette pal;
  for (int i = 0; i < 256; ++i) pal.blue[i] = static_cast<std::uint16_t>(i << 8);
  struct Case {
    const char* what;
    std::uint32_t src_bpp;
    PixelFormat dev;
    std::uint32_t W, H;
    std::uint32_t (*pixel)(std::uint32_t s);  // the device pixel of source value s
  };
  const auto same = [](std::uint32_t s) { return s; };
  const Case cases[] = {
      {"palette at 2x onto 8888", 1, kXrgb8888, 20, 10, same},
      {"palette at 2x onto 5:6:5", 1, kRgb565, 20, 10, [](std::uint32_t s) { return s >> 3; }},
      {"palette at 2x onto 888", 1, bgr888(), 20, 10, [](std::uint32_t s) { return s << 16; }},
      {"palette at 3x onto 8888", 1, kXrgb8888, 30, 12, same},
      {"palette below 1x onto 8888", 1, kXrgb8888, 6, 4, same},
      {"8888 at 1x onto itself", 4, kXrgb8888, 10, 4, same},
      {"5:6:5 at 1x onto itself", 2, kRgb565, 9, 5, same},
  };
  const auto value = [](std::uint32_t x, std::uint32_t y) { return (y * w + x) * 8; };
  const std::uint8_t marked[h] = {0, 1, 0, 0}, also[h] = {0, 0, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Converter conv(w, h, c.src_bpp, c.dev, c.W, c.H);
    conv.set_palette(pal);
    std::vector<std::uint8_t> source(std::size_t{w} * h * c.src_bpp);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = value(x, y);
        std::memcpy(source.data() + (std::size_t{y} * w + x) * c.src_bpp, &v, c.src_bpp);
      }
    const std::uint32_t bpp = c.dev.bytes_per_pixel, line = c.W * bpp + 3;
    std::vector<std::uint8_t> frame(std::size_t{line} * c.H, 0xEE);
    const std::atomic<int> halted{1};
    EXPECT_FALSE(conv.write(source.data(), marked, also, frame.data(), line, halted).complete);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(frame.size(), 0xEE)) << "written after a halt";

    const std::atomic<int> running{0};
    const Converter::Written wr =
        conv.write(source.data(), marked, also, frame.data(), line, running);
    EXPECT_TRUE(wr.complete);
    const Placement& p = conv.placement();
    std::uint32_t top = c.H, bottom = 0;
    for (std::uint32_t Y = 0; Y < c.H; ++Y) {
      const bool in_picture = Y >= p.top && Y < p.top + p.height;
      const std::uint32_t sy = !in_picture ? h
                               : p.factor  ? (Y - p.top) / p.factor
                                           : (Y - p.top) * h / p.height;
      const bool flagged = sy < h && (marked[sy] || also[sy]);
      if (flagged) top = std::min(top, Y), bottom = Y + 1;
      for (std::uint32_t X = 0; X < c.W; ++X) {
        const std::uint8_t* at = frame.data() + std::size_t{Y} * line + std::size_t{X} * bpp;
        std::uint32_t got = 0;
        std::memcpy(&got, at, bpp);
        if (flagged && X >= p.left && X < p.left + p.width) {
          const std::uint32_t sx = p.factor ? (X - p.left) / p.factor : (X - p.left) * w / p.width;
          EXPECT_EQ(got, c.pixel(value(sx, sy))) << "at " << X << "," << Y;
        } else {
          std::uint32_t untouched = 0;
          std::memset(&untouched, 0xEE, bpp);
          EXPECT_EQ(got, untouched) << "written at " << X << "," << Y;
        }
      }
      for (std::uint32_t b = c.W * bpp; b < line; ++b)
        EXPECT_EQ(frame[std::size_t{Y} * line + b], 0xEE) << "past the row at " << Y;
    }
    EXPECT_EQ(wr.top, top);
    EXPECT_EQ(wr.bottom, bottom);
  }
}

}  // namespace
