// The pixel routines of a depth class, written once over its store (see
// depth_stores.h). Every routine is handed coordinates inside the drawable
// area, reads the geometry once, and steps through memory by 32-bit
// application addresses.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "display/damage.h"
#include "graphics/depth.h"
#include "graphics/depth_stores.h"
#include "graphics/plot.h"
#include "graphics/screen.h"

namespace fbrt::routines {

using stores::load;
using stores::put;
using stores::store;

template <class S>
inline constexpr u32 kBytes = sizeof(typename S::Pixel);

// A run of `count` pixels, in the pieces of screen.h.
template <class T>
void fill(Addr a, u32 count, T value) {
  constexpr u32 kPiece = kPieceBytes / sizeof(T);
  while (count != 0) {
    const u32 n = std::min(count, kPiece);
    std::byte* p = ptr(a);
    if constexpr (sizeof(T) == 1) {
      std::memset(p, value, n);
    } else if constexpr (sizeof(T) == sizeof(wchar_t)) {
      // The C library's wide fill has the widest stores for four-byte
      // pixels; it takes them aligned.
      if (reinterpret_cast<std::uintptr_t>(p) % alignof(wchar_t) == 0)
        std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(value), n);
      else
        for (u32 i = 0; i < n; ++i) std::memcpy(p + std::size_t{i} * sizeof(T), &value, sizeof(T));
    } else {
      for (u32 i = 0; i < n; ++i) std::memcpy(p + std::size_t{i} * sizeof(T), &value, sizeof(T));
    }
    a += n * static_cast<u32>(sizeof(T));
    count -= n;
  }
}

template <class S>
void run(u32 x, u32 y, u32 count, u32 colour) {
  using P = typename S::Pixel;
  detail::changed_row(y);
  Addr a = pixel_addr(x, y, kBytes<S>);
  if (!S::combines(colour)) return fill<P>(a, count, S::fixed(colour));
  for (u32 i = 0; i < count; ++i, a += kBytes<S>) store<P>(a, S::combine(load<P>(a), colour));
}

// Scrolling: each of `count` pixels of row y from x takes, as a point
// stores it, the value a read gives at the same column of row `from`. A
// plain store of a value read back is a copy, made whole where the two
// rows do not overlap; every other store goes pixel by pixel, left to right.
template <class S, bool kReads>
void pull(u32 x, u32 y, u32 from, u32 count) {
  using P = typename S::Pixel;
  if constexpr (!kReads) {
    run<S>(x, y, count, 0);
  } else {
    detail::changed_row(y);
    Addr to = pixel_addr(x, y, kBytes<S>);
    Addr src = pixel_addr(x, from, kBytes<S>);
    const std::uint64_t bytes = std::uint64_t{count} * kBytes<S>;
    const bool apart = to - src >= bytes && src - to >= bytes;
    if (S::kind == Store::byte8 || S::kind == Store::word16) {
      if (apart) return copy_bytes(to, src, bytes);
    }
    for (u32 i = 0; i < count; ++i, to += kBytes<S>, src += kBytes<S>) put<S>(to, load<P>(src));
  }
}

// The line's points from the first drawable one: the address moves by one
// pixel along the major axis, or by that and one row or pixel along the
// minor axis, as the error term says.
template <class S, bool kDashed>
void walk_points(const Walk& w) {
  const u32 row = dseg.scrwidth * kBytes<S>;
  const u32 along_x = static_cast<u32>(w.sx) * kBytes<S>;
  const u32 along_y = static_cast<u32>(w.sy) * row;
  const u32 straight_step = w.x_major ? along_x : along_y;
  const u32 diagonal_step = along_x + along_y;
  const u32 colour = w.colour;
  Addr a = pixel_addr(w.x, w.y, kBytes<S>);
  std::int64_t e = w.error;
  u32 pattern = w.pattern;
  for (u32 i = 0;; ++i) {
    if constexpr (kDashed) {
      const u32 skip = (pattern >> 7) & 1u;
      pattern = ((pattern << 1) | skip) & 255u;
      if (!skip) put<S>(a, colour);
    } else {
      put<S>(a, colour);
    }
    if (i == w.last) break;
    if (e < 0) {
      e += w.straight;
      a += straight_step;
    } else {
      e += w.diagonal;
      a += diagonal_step;
    }
  }
}

template <class S>
void walk(const Walk& w) {
  if (w.pattern != 0)
    walk_points<S, true>(w);
  else
    walk_points<S, false>(w);
}

// Masks for the eight pixels of a glyph row as 64-bit words of pixel
// memory: entry v of the table for N-byte pixels has every bit of pixel k
// set where bit (8/N - 1 - k) of v is, pixel 0 (the leftmost, the top bit
// of the font's byte) at the lowest address.
template <u32 N>
struct RowMasks {
  static constexpr u32 kLanes = 8 / N;
  std::uint64_t mask[1u << kLanes] = {};
  constexpr RowMasks() {
    const std::uint64_t lane = N == 4 ? 0xFFFFFFFFull : (std::uint64_t{1} << (8 * N)) - 1;
    for (u32 v = 0; v < (1u << kLanes); ++v)
      for (u32 k = 0; k < kLanes; ++k)
        if (v & (1u << (kLanes - 1 - k))) mask[v] |= lane << (8 * N * k);
  }
};
template <u32 N>
inline constexpr RowMasks<N> kRowMasks{};

// Host memory of application addresses with the window's base read once: a
// loop that stores pixels would otherwise read it again after every store,
// which might have changed it as far as the compiler knows.
struct Host {
  std::byte* base = window_base;
  std::byte* operator()(Addr a) const {
    if constexpr (sizeof(void*) == 4) {
      return ptr(a);
    } else {
      return base + a;
    }
  }
};

// A pixel value repeated across a 64-bit word.
template <class P>
constexpr std::uint64_t repeated(P v) {
  constexpr std::uint64_t kRepeat = sizeof(P) == 1   ? 0x0101010101010101ull
                                    : sizeof(P) == 2 ? 0x0001000100010001ull
                                                     : 0x0000000100000001ull;
  return v * kRepeat;
}

// Eight pixels of N bytes from the row's bits, foreground where a bit is
// set: N words of 64 bits, each a selection between the two colours
// repeated.
template <u32 N>
inline void store_row(std::byte* p, u32 bits, std::uint64_t f, std::uint64_t b) {
  constexpr u32 lanes = 8 / N;
  std::uint64_t words[N];
  for (u32 j = 0; j < N; ++j) {
    const std::uint64_t m =
        kRowMasks<N>.mask[(bits >> (8 - (j + 1) * lanes)) & ((1u << lanes) - 1)];
    words[j] = (f & m) | (b & ~m);
  }
  std::memcpy(p, words, sizeof words);
}

// Whether a glyph in these colours is made a whole row of eight pixels at
// a time: neither colour needs the old pixel, every pixel is drawn.
template <class S>
bool whole_rows(bool both, u32 columns, u32 foreground, u32 background) {
  return std::endian::native == std::endian::little && both && columns == 8 &&
         !S::combines(foreground) && !S::combines(background);
}

// `rows` rows of a glyph cell from pixel `line`, font rows from `bits`.
// Each font row is read just before its pixels are stored, as a point at a
// time would read it. Where whole rows are made, f and b are the colours
// repeated; otherwise each pixel that changes is stored as a point would
// store it, columns [first_bit, first_bit + columns) of the font's bits.
template <class S, bool kWholeRows>
inline void cell(const Host& host, Addr line, u32 row, Addr bits, u32 rows, std::uint64_t f,
                 std::uint64_t b, const GlyphCell& g) {
  for (u32 r = 0; r < rows; ++r, line += row, ++bits) {
    if constexpr (kWholeRows) {
      store_row<kBytes<S>>(host(line), std::to_integer<u32>(*host(bits)), f, b);
    } else {
      const u32 font_row = std::to_integer<u32>(*host(bits)) << g.first_bit;
      Addr a = line;
      for (u32 k = 0; k < g.columns; ++k, a += kBytes<S>) {
        const bool set = ((font_row << k) & 0x80u) != 0;
        if (set)
          put<S>(a, g.foreground);
        else if (g.both)
          put<S>(a, g.background);
      }
    }
  }
}

// A glyph row by row.
template <class S>
void glyph(const GlyphCell& given) {
  // A copy: as far as the compiler knows the stores may change the cell.
  const GlyphCell g = given;
  const Host host;
  const u32 row = dseg.scrwidth * kBytes<S>;
  detail::changed_rows(g.y, g.rows);
  const Addr line = pixel_addr(g.x, g.y, kBytes<S>);
  const Addr bits = g.bits + g.row0;
  if (whole_rows<S>(g.both, g.columns, g.foreground, g.background)) {
    const std::uint64_t f = repeated(S::fixed(g.foreground));
    const std::uint64_t b = repeated(S::fixed(g.background));
    return cell<S, true>(host, line, row, bits, g.rows, f, b, g);
  }
  cell<S, false>(host, line, row, bits, g.rows, 0, 0, g);
}

// Glyphs side by side, each character read from the text just before its
// glyph is drawn, as one character at a time would be.
template <class S, bool kWholeRows>
u32 glyphs_along(const GlyphRow& r, const GlyphCell& g, std::uint64_t f, std::uint64_t b) {
  const Host host;
  const u32 row = dseg.scrwidth * kBytes<S>;
  Addr line = pixel_addr(r.x, r.y, kBytes<S>);
  u32 n = 0;
  for (u32 x = r.x; x <= r.last_x; x += 8, line += 8 * kBytes<S>, ++n) {
    const u32 c = std::to_integer<u32>(*host(r.text + n));
    if (c == 0 || c == 0xA0 || c == 10 || c == 13) break;
    cell<S, kWholeRows>(host, line, row, r.font + c * r.height, r.height, f, b, g);
  }
  return n;
}

template <class S>
u32 glyph_row(const GlyphRow& given) {
  const GlyphRow r = given;
  GlyphCell g;
  g.columns = 8;
  g.both = r.both;
  g.foreground = r.foreground;
  g.background = r.background;
  u32 n;
  if (whole_rows<S>(r.both, 8, r.foreground, r.background)) {
    n = glyphs_along<S, true>(r, g, repeated(S::fixed(r.foreground)),
                              repeated(S::fixed(r.background)));
  } else {
    n = glyphs_along<S, false>(r, g, 0, 0);
  }
  if (n != 0) detail::changed_rows(r.y, r.height);
  return n;
}

// The routines of one store, as a descriptor holds them.
template <class S, bool kReads>
struct Routines {
  static constexpr Store store = S::kind;
  static constexpr auto run = routines::run<S>;
  static constexpr auto pull = routines::pull<S, kReads>;
  static constexpr auto walk = routines::walk<S>;
  static constexpr auto glyph = routines::glyph<S>;
  static constexpr auto glyph_row = routines::glyph_row<S>;
};

}  // namespace fbrt::routines
