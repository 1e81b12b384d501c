#include "display/convert.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace fbrt::present {

namespace {

// A field that does not fit the device's pixel gets nothing, as one of
// length 0 does.
FieldShifts shifts_of(const PixelFormat& f) {
  const auto cut = [&](const fb_bitfield& b) {
    return field_fits(b, f.bits()) ? 16 - std::min<std::uint32_t>(b.length, 16) : 16;
  };
  const auto at = [&](const fb_bitfield& b) { return field_fits(b, f.bits()) ? b.offset : 0; };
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
// reads them. Two bytes are stored as a value of that size, which the
// vectoriser narrows to once.
template <std::size_t N, class V>
void store(std::uint8_t* p, V v) {
  if constexpr (N == 2) {
    const auto low = static_cast<std::uint16_t>(v);
    std::memcpy(p, &low, 2);
  } else {
    const auto word = static_cast<std::uint32_t>(v);
    std::memcpy(p, &word, N);
  }
}

// The general conversions, through the shifts of the device's fields: the
// results every faster loop below gives, and what the tables are made of.
// 5:6:5 components widen to 8 bits by repeating their top bits.
std::uint32_t general565(const FieldShifts& f, std::uint32_t v) {
  const std::uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  return pack_with(f, wide(r << 3 | r >> 2), wide(g << 2 | g >> 4), wide(b << 3 | b >> 2));
}

std::uint32_t general8888(const FieldShifts& f, std::uint32_t v) {
  return pack_with(f, wide((v >> 16) & 255), wide((v >> 8) & 255), wide(v & 255));
}

// What gives the device pixel of source pixel x of a row, from source
// pixels of type In. Each one holds the table it reads, if any.
struct FromPalette {
  using In = std::uint8_t;
  const std::uint32_t* lut;
  std::uint32_t operator()(const std::uint8_t* s, std::size_t x) const { return lut[s[x]]; }
};

// The device's own format: the pixel as it is.
template <class T>
struct Same {
  using In = T;
  const std::uint32_t* unused;
  T operator()(const std::uint8_t* s, std::size_t x) const { return load<T>(s + sizeof(T) * x); }
};

// Any fields, through the shares of the source pixel's bytes.
struct Shares565 {
  using In = std::uint16_t;
  const std::uint32_t* t;
  std::uint32_t operator()(const std::uint8_t* s, std::size_t x) const {
    const std::uint32_t v = load<std::uint16_t>(s + 2 * x);
    return t[v & 255] | t[256 + (v >> 8)];
  }
};

struct Shares8888 {
  using In = std::uint32_t;
  const std::uint32_t* t;
  std::uint32_t operator()(const std::uint8_t* s, std::size_t x) const {
    const std::uint32_t v = load<std::uint32_t>(s + 4 * x);
    return t[v & 255] | t[256 + ((v >> 8) & 255)] | t[512 + ((v >> 16) & 255)];
  }
};

// The usual pairs, with constant shifts and masks that vectorise, written
// in 16-bit halves so that a vector holds as many pixels as it can.
//
// 5:6:5 to 8:8:8, red in the third byte (0xRRGGBB) or in the first: each
// component's top bits again below it, as the general conversion does.
template <bool RedHigh>
struct From565To8 {
  using In = std::uint16_t;
  const std::uint32_t* unused;
  std::uint32_t operator()(const std::uint8_t* s, std::size_t x) const {
    const std::uint16_t v = load<std::uint16_t>(s + 2 * x);
    const auto r = static_cast<std::uint16_t>((v >> 8 & 0xF8) | v >> 13);
    // Green already in the upper byte of the low half.
    const auto g = static_cast<std::uint16_t>((v << 5 & 0xFC00) | (v >> 1 & 0x300));
    const auto b = static_cast<std::uint16_t>((v << 3 & 0xF8) | (v >> 2 & 7));
    if constexpr (RedHigh)
      return std::uint32_t{r} << 16 | static_cast<std::uint16_t>(g | b);
    else
      return std::uint32_t{b} << 16 | static_cast<std::uint16_t>(g | r);
  }
};

// 0xAARRGGBB to 5:6:5: the top bits of each component, from the pixel's
// two halves (0xGGBB and 0xAARR).
struct From8888To565 {
  using In = std::uint32_t;
  const std::uint32_t* unused;
  std::uint16_t operator()(const std::uint8_t* s, std::size_t x) const {
    const std::uint16_t gb = load<std::uint16_t>(s + 4 * x);
    const std::uint16_t ar = load<std::uint16_t>(s + 4 * x + 2);
    return static_cast<std::uint16_t>((ar << 8 & 0xF800) | (gb >> 5 & 0x7E0) | (gb >> 3 & 0x1F));
  }
};

// 0xAARRGGBB to red in the first byte and blue in the third, top byte 0.
struct From8888ToBgr8 {
  using In = std::uint32_t;
  const std::uint32_t* unused;
  std::uint32_t operator()(const std::uint8_t* s, std::size_t x) const {
    const std::uint32_t v = load<std::uint32_t>(s + 4 * x);
    return (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
  }
};

template <class P>
constexpr bool is_copy =
    std::is_same_v<P, Same<std::uint16_t>> || std::is_same_v<P, Same<std::uint32_t>>;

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

// The n pixels of a row at 1x.
template <std::size_t N, class Pixel>
[[gnu::always_inline]] inline void one(const Pixel& px, const std::uint8_t* __restrict src,
                                       std::uint8_t* __restrict dst, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) store<N>(dst + N * x, px(src, x));
}

// 4-byte pixels as the 3 bytes of their low 24 bits, byte by byte: a pattern
// the vectoriser turns into shuffles (and NEON's interleaving stores).
[[gnu::always_inline]] inline void pack3(const std::uint8_t* __restrict four,
                                         std::uint8_t* __restrict dst, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) {
    const std::uint32_t v = load<std::uint32_t>(four + 4 * x);
    dst[3 * x] = static_cast<std::uint8_t>(v);
    dst[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    dst[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
  }
}

// Each of the n pixels of `one` (N bytes each) as k copies: 8-byte words of
// copies, the last one ending with the pixel's block (a block of 6 bytes,
// 2 bytes at 3x, as two 4-byte words). The usual factors have loops of
// their own, with a constant number of stores.
template <std::size_t N, std::uint32_t K>
[[gnu::always_inline]] inline void spread_by(const std::uint8_t* __restrict one,
                                             std::uint8_t* __restrict dst, std::size_t n,
                                             std::uint32_t k) {
  const std::size_t block = std::size_t{K ? K : k} * N;
  for (std::size_t x = 0; x < n; ++x, dst += block) {
    const std::uint64_t v =
        N == 2 ? load<std::uint16_t>(one + 2 * x) : load<std::uint32_t>(one + 4 * x);
    const std::uint64_t words = v * (N == 2 ? 0x0001000100010001ull : 0x100000001ull);
    if (block < 8) {
      store<4>(dst, words);
      store<4>(dst + block - 4, words);
      continue;
    }
    for (std::size_t o = 0; o + 8 < block; o += 8) std::memcpy(dst + o, &words, 8);
    std::memcpy(dst + block - 8, &words, 8);
  }
}

template <std::size_t N>
[[gnu::always_inline]] inline void spread(const std::uint8_t* one, std::uint8_t* dst, std::size_t n,
                                          std::uint32_t k) {
  switch (k) {
    case 3:
      return spread_by<N, 3>(one, dst, n, k);
    case 4:
      return spread_by<N, 4>(one, dst, n, k);
    case 5:
      return spread_by<N, 5>(one, dst, n, k);
    default:
      return spread_by<N, 0>(one, dst, n, k);
  }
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
  // A row at 1x or the gathered source pixels of one below it, then the
  // picture's row at 4 bytes a pixel for a 3-byte device.
  four_at_ = 4 * std::max(width, placement_.width) + 8;
  // Room past both for the last run of a scaled-down row's gather (gather).
  spare_.resize(four_at_ + 4 * std::size_t{placement_.width} + 40);
  if (placement_.factor == 0) {
    columns_.resize(placement_.width);
    for (std::uint32_t x = 0; x < placement_.width; ++x)
      columns_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * width / placement_.width);
    if ((src_bytes_per_pixel == 4 || src_bytes_per_pixel == 2) && width >= 8) {
      for (std::uint32_t x = 0; x < placement_.width;) {
        Run r;
        // Eight source pixels from `from`, the last run's pulled back so
        // that it reads no further than the row's end.
        r.from = std::min(columns_[x], width - 8);
        while (x < placement_.width && r.count < 8 && columns_[x] - r.from < 8) {
          r.lanes[r.count] = columns_[x++] - r.from;
          r.half_lanes[r.count] = static_cast<std::uint16_t>(r.lanes[r.count]);
          ++r.count;
        }
        runs_.push_back(r);
      }
    }
  }
  const std::uint32_t out = device.bytes_per_pixel;
  if (src_bpp_ == 1 && placement_.factor == 2) {
    both_rows_ = out == 2 ? doubled<2> : out == 4 ? doubled<4> : nullptr;
    if (out == 2) pairs_.resize(std::size_t{1} << 16);
  }
  // The display's own format at 1x: rows are copied as they are.
  same_rows_ =
      placement_.factor == 1 && src_bpp_ != 1 && same_format(device, drawn_format(8 * src_bpp_));
  const Scale scale = placement_.factor == 0   ? Scale::down
                      : placement_.factor == 1 ? Scale::one
                      : placement_.factor == 2 ? Scale::two
                                               : Scale::many;
  if (src_bpp_ == 1)
    convert_ = out == 2   ? choose<2, FromPalette>(scale)
               : out == 3 ? choose<3, FromPalette>(scale)
                          : choose<4, FromPalette>(scale);
  else
    convert_ = choose_direct(scale);
}

Converter::Fn Converter::choose_direct(Scale scale) {
  // The usual pairs of a source and a device format, each with a loop of
  // constant shifts and masks that vectorises. They store whole vectors in
  // order, as a copy would: at 1x and below they write the display row
  // themselves. At 3 bytes a pixel a 32-bit source's low three bytes are
  // the 8:8:8 pixel.
  struct Pair {
    std::uint32_t source_bytes;
    PixelFormat device;
    Fn (*loop)(Scale);
  };
  static constexpr Pair kPairs[] = {
      {2, kRgb565, choose<2, Same<std::uint16_t>>}, {2, kXrgb8888, choose<4, From565To8<true>>},
      {2, kXbgr8888, choose<4, From565To8<false>>}, {2, kRgb888, choose<3, From565To8<true>>},
      {2, kBgr888, choose<3, From565To8<false>>},   {4, kXrgb8888, choose<4, Same<std::uint32_t>>},
      {4, kRgb888, choose<3, Same<std::uint32_t>>}, {4, kRgb565, choose<2, From8888To565>},
      {4, kXbgr8888, choose<4, From8888ToBgr8>},    {4, kBgr888, choose<3, From8888ToBgr8>},
  };
  for (const Pair& p : kPairs) {
    if (p.source_bytes != src_bpp_ || !same_format(p.device, device_)) continue;
    direct_rows_ = placement_.factor <= 1;
    return p.loop(scale);
  }
  // Other fields go through tables of each source byte's share of the
  // device pixel. That loop stores single pixels, and goes through made_.
  const std::uint32_t out = device_.bytes_per_pixel;
  direct_rows_ = false;
  if (src_bpp_ == 2) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      shares_[i] = general565(shifts_, i);
      shares_[256 + i] = general565(shifts_, i << 8);
    }
    return out == 2   ? choose<2, Shares565>(scale)
           : out == 3 ? choose<3, Shares565>(scale)
                      : choose<4, Shares565>(scale);
  }
  for (std::uint32_t i = 0; i < 256; ++i) {
    shares_[i] = general8888(shifts_, i);
    shares_[256 + i] = general8888(shifts_, i << 8);
    shares_[512 + i] = general8888(shifts_, i << 16);
  }
  return out == 2   ? choose<2, Shares8888>(scale)
         : out == 3 ? choose<3, Shares8888>(scale)
                    : choose<4, Shares8888>(scale);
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

Converter::Written Converter::write(const std::uint8_t* source, RowFilter filter,
                                    std::uint8_t* frame, std::uint32_t line,
                                    const std::atomic<int>& halt) const {
  Written w;
  w.top = placement_.height;
  const std::size_t row_bytes = source_row_bytes(), picture = picture_row_bytes();
  // A row is converted in a buffer that stays in the processor's cache and
  // copied from there to every display row that shows it: the copy writes
  // the display memory in whole cache lines, where stores of single pixels
  // would each wait for the line to be fetched first. The vectorised loops
  // at 1x and below store whole vectors in order as the copy does, and
  // write the display row themselves (direct_rows_).
  std::uint32_t made_from = height_;
  std::uint32_t asked = height_;
  bool wanted = false;
  for (std::uint32_t y = 0; y < placement_.height; ++y) {
    const std::uint32_t sy = source_row(y);
    if (sy != asked) {
      if (halt.load(std::memory_order_relaxed) != 0) {
        w.complete = false;
        break;
      }
      asked = sy;
      wanted = !filter.want || filter.want(filter.ctx, sy);
    }
    if (!wanted) continue;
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
    } else if (direct_rows_) {
      row(source + std::size_t{sy} * row_bytes, dst);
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

Converter::Written Converter::write(const std::uint8_t* source, const std::uint8_t* marked,
                                    const std::uint8_t* also, std::uint8_t* frame,
                                    std::uint32_t line, const std::atomic<int>& halt) const {
  struct Marks {
    const std::uint8_t* marked;
    const std::uint8_t* also;
  } marks{marked, also};
  const RowFilter filter{[](void* ctx, std::uint32_t y) {
                           const Marks& m = *static_cast<const Marks*>(ctx);
                           return m.marked[y] != 0 || (m.also && m.also[y] != 0);
                         },
                         &marks};
  return write(source, marked ? filter : RowFilter{}, frame, line, halt);
}

template <std::size_t N, class Pixel>
Converter::Fn Converter::choose(Scale s) {
#if FBRT_CONVERT_AVX2
  __builtin_cpu_init();
  if (take_avx2 && __builtin_cpu_supports("avx2")) {
    switch (s) {
      case Scale::down:
        return &Converter::convert_avx2<N, Pixel, Scale::down>;
      case Scale::one:
        return &Converter::convert_avx2<N, Pixel, Scale::one>;
      case Scale::two:
        return &Converter::convert_avx2<N, Pixel, Scale::two>;
      case Scale::many:
        return &Converter::convert_avx2<N, Pixel, Scale::many>;
    }
  }
#endif
  switch (s) {
    case Scale::down:
      return &Converter::convert<N, Pixel, Scale::down>;
    case Scale::one:
      return &Converter::convert<N, Pixel, Scale::one>;
    case Scale::two:
      return &Converter::convert<N, Pixel, Scale::two>;
    case Scale::many:
      break;
  }
  return &Converter::convert<N, Pixel, Scale::many>;
}

#if defined(__aarch64__) && defined(__ARM_NEON)
constexpr bool kNeonPermutes = true;
#else
constexpr bool kNeonPermutes = false;
#endif

template <std::size_t N, class Pixel, Converter::Scale S>
void Converter::convert(const Converter& c, const std::uint8_t* src, std::uint8_t* dst) {
  rows<N, Pixel, S, kNeonPermutes>(c, src, dst);
}

#if FBRT_CONVERT_AVX2
template <std::size_t N, class Pixel, Converter::Scale S>
[[gnu::target("avx2")]] void Converter::convert_avx2(const Converter& c, const std::uint8_t* src,
                                                     std::uint8_t* dst) {
  rows<N, Pixel, S, true>(c, src, dst);
}
#endif

// One display row of the picture: a loop for each way of laying a row out,
// each with the pixel conversion inline, so that the compiler vectorises
// the ones of constant shifts. Indices are as wide as a pointer: the
// vectoriser cannot prove that a 32-bit index times the pixel size does not
// wrap.
// GCC permutes vectors by a mask known only when the code runs
// (__builtin_shuffle); Clang has no such builtin, and gathers one pixel at
// a time.
#if defined(__GNUC__) && !defined(__clang__)
constexpr bool kVariableShuffles = true;
#define FBRT_SHUFFLE(v, mask) __builtin_shuffle(v, mask)
#else
constexpr bool kVariableShuffles = false;
#define FBRT_SHUFFLE(v, mask) (v)
#endif

using EightWords = std::uint32_t __attribute__((vector_size(32)));
using EightHalves = std::uint16_t __attribute__((vector_size(16)));

// The source pixels of a scaled-down row's columns. Pixels of 4 bytes go a
// run of up to eight at a time where vectors permute, as one permutation of
// eight loaded at once: a store of eight lanes, of which the next run's
// overwrites those past the run's own.
template <std::size_t Bytes, bool Permutes>
[[gnu::always_inline]] inline void Converter::gather(const Converter& c, const std::uint8_t* src,
                                                     std::uint8_t* spare, std::size_t width) {
  if constexpr (Permutes && kVariableShuffles && (Bytes == 4 || Bytes == 2)) {
    if (!c.runs_.empty()) {
      using Eight = std::conditional_t<Bytes == 4, EightWords, EightHalves>;
      std::uint8_t* out = spare;
      for (const Run& r : c.runs_) {
        Eight v, lanes;
        std::memcpy(&v, src + Bytes * std::size_t{r.from}, sizeof v);
        if constexpr (Bytes == 4)
          std::memcpy(&lanes, r.lanes, sizeof lanes);
        else
          std::memcpy(&lanes, r.half_lanes, sizeof lanes);
        const Eight picked = FBRT_SHUFFLE(v, lanes);
        std::memcpy(out, &picked, sizeof picked);
        out += Bytes * std::size_t{r.count};
      }
      return;
    }
  }
  const std::uint32_t* column = c.columns_.data();
  for (std::size_t x = 0; x < width; ++x)
    std::memcpy(spare + Bytes * x, src + Bytes * column[x], Bytes);
}

template <std::size_t N, class Pixel, Converter::Scale S, bool Permutes>
[[gnu::always_inline]] inline void Converter::rows(const Converter& c,
                                                   const std::uint8_t* __restrict src,
                                                   std::uint8_t* __restrict dst) {
  using In = typename Pixel::In;
  constexpr bool palette = std::is_same_v<Pixel, FromPalette>;
  const Pixel px{c.src_bpp_ == 1 ? c.lut_ : c.shares_};
  const std::size_t w = c.width_, width = c.placement_.width;
  std::uint8_t* const spare = c.spare_.data();
  if constexpr (N == 3) {
    // 3-byte pixels are made as 4-byte ones and then packed: the packing
    // loop vectorises, stores of 3 bytes do not.
    if constexpr (S == Scale::one && is_copy<Pixel>) {
      pack3(src, dst, w);
    } else {
      std::uint8_t* four = spare + c.four_at_;
      rows<4, Pixel, S, Permutes>(c, src, four);
      pack3(four, dst, width);
    }
  } else if constexpr (S == Scale::down) {
    const std::uint32_t* column = c.columns_.data();
    if constexpr (palette) {
      for (std::size_t x = 0; x < width; ++x) store<N>(dst + N * x, px(src, column[x]));
    } else {
      // The source pixels of the picture's columns, then converted as a row.
      gather<sizeof(In), Permutes>(c, src, spare, width);
      one<N>(px, spare, dst, width);
    }
  } else if constexpr (S == Scale::one) {
    if constexpr (is_copy<Pixel>)
      std::memcpy(dst, src, w * N);
    else
      one<N>(px, src, dst, w);
  } else if constexpr (S == Scale::two) {
    if (palette && c.device_.bytes_per_pixel == N) {
      doubled<N>(c.twice_, src, dst, dst, c.width_);
      return;
    }
    for (std::size_t x = 0; x < w; ++x) {
      const auto v = px(src, x);
      store<N>(dst + 2 * N * x, v);
      store<N>(dst + 2 * N * x + N, v);
    }
  } else {
    // The row at 1x, then each pixel spread over the factor's copies.
    one<N>(px, src, spare, w);
    spread<N>(spare, dst, w, c.placement_.factor);
  }
}

}  // namespace fbrt::present
