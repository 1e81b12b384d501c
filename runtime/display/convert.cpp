#include "display/convert.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace fbrt::present {

namespace {

FieldShifts shifts_of(const PixelFormat& f) {
  const auto cut = [](const fb_bitfield& b) { return 16 - std::min<std::uint32_t>(b.length, 16); };
  const auto at = [](const fb_bitfield& b) { return std::min<std::uint32_t>(b.offset, 31); };
  return {cut(f.red), at(f.red), cut(f.green), at(f.green), cut(f.blue), at(f.blue)};
}

std::uint32_t pack_with(const FieldShifts& s, std::uint32_t r16, std::uint32_t g16,
                        std::uint32_t b16) {
  return (r16 >> s.red_cut) << s.red_at | (g16 >> s.green_cut) << s.green_at |
         (b16 >> s.blue_cut) << s.blue_at;
}

// An 8-bit component as a 16-bit one: c >> (8 - length) of the 8-bit value
// equals (c * 257) >> (16 - length) for every length up to 8.
constexpr std::uint32_t wide(std::uint32_t c8) { return c8 * 257u; }

template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The low N bytes of a pixel value, in the little-endian order the display
// reads them.
template <std::size_t N>
void store(std::uint8_t* p, std::uint32_t v) {
  std::memcpy(p, &v, N);
}

struct Source {
  const std::uint32_t* lut;
  FieldShifts f;
};

struct FromPalette : Source {
  std::uint32_t operator()(const std::uint8_t* s, std::uint32_t x) const { return lut[s[x]]; }
};

// 5:6:5 components widen to 8 bits by repeating their top bits.
struct From565 : Source {
  std::uint32_t operator()(const std::uint8_t* s, std::uint32_t x) const {
    const std::uint32_t v = load<std::uint16_t>(s + 2 * x);
    const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return pack_with(f, wide(r << 3 | r >> 2), wide(g << 2 | g >> 4), wide(b << 3 | b >> 2));
  }
};

struct From8888 : Source {
  std::uint32_t operator()(const std::uint8_t* s, std::uint32_t x) const {
    const std::uint32_t v = load<std::uint32_t>(s + 4 * x);
    return pack_with(f, wide((v >> 16) & 255), wide((v >> 8) & 255), wide(v & 255));
  }
};

// The device's own format: the pixel as it is.
template <class T>
struct Same : Source {
  std::uint32_t operator()(const std::uint8_t* s, std::uint32_t x) const {
    return load<T>(s + sizeof(T) * x);
  }
};

// Palette indices at factor 2: each index's pixel twice over from `twice`,
// four indices read at once, the pixels stored in 8-byte words into both
// display rows the source row becomes.
template <std::size_t N>
void doubled(const std::uint64_t* twice, const std::uint8_t* src, std::uint8_t* a_row,
             std::uint8_t* b_row, std::uint32_t w) {
  std::uint32_t x = 0;
  for (; x + 4 <= w; x += 4, a_row += 8 * N, b_row += 8 * N) {
    const std::uint32_t four = load<std::uint32_t>(src + x);
    const std::uint64_t a = twice[four & 255], b = twice[(four >> 8) & 255];
    const std::uint64_t c = twice[(four >> 16) & 255], d = twice[four >> 24];
    if constexpr (N == 2) {
      // The table holds the 4-byte pair in its low half, nothing above.
      const std::uint64_t ab = a | b << 32, cd = c | d << 32;
      std::memcpy(a_row, &ab, 8);
      std::memcpy(a_row + 8, &cd, 8);
      std::memcpy(b_row, &ab, 8);
      std::memcpy(b_row + 8, &cd, 8);
    } else {
      const std::uint64_t v[4] = {a, b, c, d};
      std::memcpy(a_row, v, 32);
      std::memcpy(b_row, v, 32);
    }
  }
  for (; x < w; ++x, a_row += 2 * N, b_row += 2 * N) {
    std::memcpy(a_row, &twice[src[x]], 2 * N);
    std::memcpy(b_row, &twice[src[x]], 2 * N);
  }
}

// The same at 2 bytes a pixel, two indices at a time: `pairs` holds, for
// every two indices, their four display pixels.
void doubled_pairs(const std::uint64_t* pairs, const std::uint64_t* twice, const std::uint8_t* src,
                   std::uint8_t* a_row, std::uint8_t* b_row, std::uint32_t w) {
  std::uint32_t x = 0;
  for (; x + 8 <= w; x += 8, a_row += 32, b_row += 32) {
    const std::uint64_t eight = load<std::uint64_t>(src + x);
    const std::uint64_t v[4] = {pairs[eight & 0xFFFF], pairs[(eight >> 16) & 0xFFFF],
                                pairs[(eight >> 32) & 0xFFFF], pairs[eight >> 48]};
    std::memcpy(a_row, v, 32);
    std::memcpy(b_row, v, 32);
  }
  for (; x < w; ++x, a_row += 4, b_row += 4) {
    std::memcpy(a_row, &twice[src[x]], 4);
    std::memcpy(b_row, &twice[src[x]], 4);
  }
}

bool is(const fb_bitfield& b, std::uint32_t offset, std::uint32_t length) {
  return b.offset == offset && b.length == length;
}

}  // namespace

Placement place(std::uint32_t w, std::uint32_t h, std::uint32_t display_w,
                std::uint32_t display_h) {
  Placement p;
  if (w == 0 || h == 0) return p;
  p.factor = std::min(display_w / w, display_h / h);
  if (p.factor >= 1) {
    p.width = w * p.factor;
    p.height = h * p.factor;
  } else {
    // The smaller of the two ratios display / source, kept exact as a
    // fraction: W / w when W * h <= H * w.
    const std::uint64_t W = display_w, H = display_h;
    if (W * h <= H * w) {
      p.width = display_w;
      p.height = static_cast<std::uint32_t>(std::uint64_t{h} * W / w);
    } else {
      p.height = display_h;
      p.width = static_cast<std::uint32_t>(std::uint64_t{w} * H / h);
    }
    // A sliver too thin for one pixel still shows one.
    p.width = std::max<std::uint32_t>(p.width, 1);
    p.height = std::max<std::uint32_t>(p.height, 1);
  }
  p.left = (display_w - std::min(p.width, display_w)) / 2;
  p.top = (display_h - std::min(p.height, display_h)) / 2;
  return p;
}

Converter::Converter(std::uint32_t width, std::uint32_t height, std::uint32_t src_bytes_per_pixel,
                     const PixelFormat& device, std::uint32_t display_w, std::uint32_t display_h)
    : width_(width),
      height_(height),
      src_bpp_(src_bytes_per_pixel),
      device_(device),
      shifts_(shifts_of(device)),
      placement_(place(width, height, display_w, display_h)) {
  made_.resize(std::size_t{placement_.width} * device.bytes_per_pixel + 8);
  if (placement_.factor == 0) {
    columns_.resize(placement_.width);
    for (std::uint32_t x = 0; x < placement_.width; ++x)
      columns_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * width / placement_.width);
  }
  const bool rgb565 = is(device.red, 11, 5) && is(device.green, 5, 6) && is(device.blue, 0, 5);
  const bool xrgb8888 = is(device.red, 16, 8) && is(device.green, 8, 8) && is(device.blue, 0, 8);
  const std::uint32_t out = device.bytes_per_pixel;
  if (src_bpp_ == 1 && placement_.factor == 2) {
    both_rows_ = out == 2 ? doubled<2> : out == 4 ? doubled<4> : nullptr;
    if (out == 2) pairs_.resize(std::size_t{1} << 16);
  }
  // The display's own format at 1x: rows are copied as they are.
  same_rows_ = placement_.factor == 1 &&
               ((src_bpp_ == 2 && out == 2 && rgb565) || (src_bpp_ == 4 && out == 4 && xrgb8888));
  const auto by_output = [out]<class Pixel>(Pixel) {
    return out == 2 ? choose<2, Pixel>() : out == 3 ? choose<3, Pixel>() : choose<4, Pixel>();
  };
  if (src_bpp_ == 1)
    convert_ = by_output(FromPalette{});
  else if (src_bpp_ == 2)
    convert_ = out == 2 && rgb565 ? choose<2, Same<std::uint16_t>>() : by_output(From565{});
  else
    convert_ = out == 4 && xrgb8888 ? choose<4, Same<std::uint32_t>>() : by_output(From8888{});
}

void Converter::set_palette(const Palette& p) {
  const unsigned bits = 8 * device_.bytes_per_pixel;
  for (int i = 0; i < 256; ++i) {
    lut_[i] = pack_with(shifts_, p.red[i], p.green[i], p.blue[i]);
    twice_[i] = std::uint64_t{lut_[i]} | std::uint64_t{lut_[i]} << (bits % 64);
  }
  for (std::size_t i = 0; i < pairs_.size(); ++i)
    pairs_[i] = twice_[i & 255] | twice_[i >> 8] << 32;
}

std::uint32_t Converter::source_row(std::uint32_t y) const {
  if (placement_.factor >= 1) return y / placement_.factor;
  return static_cast<std::uint32_t>(std::uint64_t{y} * height_ / placement_.height);
}

Converter::Written Converter::write(const std::uint8_t* source, const std::uint8_t* marked,
                                    const std::uint8_t* also, std::uint8_t* frame,
                                    std::uint32_t line, const std::atomic<int>& halt) const {
  Written w;
  w.top = placement_.height;
  const std::size_t row_bytes = source_row_bytes(), picture = picture_row_bytes();
  // A row is converted in a buffer that stays in the processor's cache and
  // copied from there to every display row that shows it: the copy writes
  // the display memory in whole cache lines, where stores of single pixels
  // would each wait for the line to be fetched first.
  std::uint32_t made_from = height_;
  for (std::uint32_t y = 0; y < placement_.height; ++y) {
    const std::uint32_t sy = source_row(y);
    if (marked && !marked[sy] && !(also && also[sy])) continue;
    if (halt.load(std::memory_order_relaxed) != 0) {
      w.complete = false;
      break;
    }
    std::uint8_t* dst = frame + std::size_t{placement_.top + y} * line +
                        std::size_t{placement_.left} * device_.bytes_per_pixel;
    if (both_rows_ && y + 1 < placement_.height) {
      const std::uint8_t* src = source + std::size_t{sy} * row_bytes;
      if (pairs_.empty())
        both_rows_(twice_, src, dst, dst + line, width_);
      else
        doubled_pairs(pairs_.data(), twice_, src, dst, dst + line, width_);
      w.top = std::min(w.top, y);
      w.bottom = y + 2;
      ++y;
      continue;
    }
    if (same_rows_) {
      std::memcpy(dst, source + std::size_t{sy} * row_bytes, picture);
    } else {
      if (made_from != sy) row(source + std::size_t{sy} * row_bytes, made_.data());
      std::memcpy(dst, made_.data(), picture);
      made_from = sy;
    }
    w.top = std::min(w.top, y);
    w.bottom = y + 1;
  }
  if (w.bottom == 0) w.top = 0;
  w.top += placement_.top;
  w.bottom += placement_.top;
  return w;
}

template <std::size_t N, class Pixel>
Converter::Fn Converter::choose() {
  return &Converter::convert<N, Pixel>;
}

// One display row of the picture. A factor of 1 or 2 (the clock's modes on
// the usual monitors) gets a loop of its own so the compiler can unroll it.
template <std::size_t N, class Pixel>
void Converter::convert(const Converter& c, const std::uint8_t* src, std::uint8_t* dst) {
  const Pixel px{{c.lut_, c.shifts_}};
  const std::uint32_t w = c.width_;
  switch (c.placement_.factor) {
    case 0:
      for (std::uint32_t x = 0; x < c.placement_.width; ++x)
        store<N>(dst + x * N, px(src, c.columns_[x]));
      break;
    case 1:
      if constexpr (std::is_same_v<Pixel, Same<std::uint16_t>> ||
                    std::is_same_v<Pixel, Same<std::uint32_t>>)
        std::memcpy(dst, src, std::size_t{w} * N);
      else
        for (std::uint32_t x = 0; x < w; ++x) store<N>(dst + x * N, px(src, x));
      break;
    case 2:
      if constexpr (std::is_same_v<Pixel, FromPalette> && (N == 2 || N == 4)) {
        doubled<N>(c.twice_, src, dst, dst, w);
        break;
      }
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = px(src, x);
        store<N>(dst + 2 * x * N, v);
        store<N>(dst + (2 * x + 1) * N, v);
      }
      break;
    default: {
      const std::uint32_t k = c.placement_.factor;
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = px(src, x);
        for (std::uint32_t j = 0; j < k; ++j, dst += N) store<N>(dst, v);
      }
    }
  }
}

}  // namespace fbrt::present
