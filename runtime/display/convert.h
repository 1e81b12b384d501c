// Turning a page of an emulated screen into a display's own pixels: where
// the picture lands (a whole scale factor, or the best fit below one,
// centred) and the conversion of one row into the device's bit fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/pixel_format.h"

// The converter's loops are also compiled for AVX2 on x86-64 (GCC and
// Clang), and taken where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FBRT_CONVERT_AVX2 1
#else
#define FBRT_CONVERT_AVX2 0
#endif

namespace fbrt::present {

// Where a w x h picture lands on a W x H display. With `factor` >= 1 every
// source pixel is a factor x factor block; with 0 the picture is scaled down
// to width x height. Everything outside it is black.
struct Placement {
  std::uint32_t factor = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
};
Placement place(std::uint32_t w, std::uint32_t h, std::uint32_t display_w, std::uint32_t display_h);

// How far each 16-bit component moves to reach its field: right by `*_cut`,
// then left by `*_at`.
struct FieldShifts {
  std::uint32_t red_cut = 8, red_at = 16;
  std::uint32_t green_cut = 8, green_at = 8;
  std::uint32_t blue_cut = 8, blue_at = 0;
};

// The 256 registers of an emulated palette, 16-bit components as the
// kernel's colour map holds them.
struct Palette {
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
};

// Converts rows of a source of `src_bytes_per_pixel` (1: palette indices,
// 2: 5:6:5, 4: 0xAARRGGBB) and `width` x `height` pixels to a display.
class Converter {
 public:
  Converter(std::uint32_t width, std::uint32_t height, std::uint32_t src_bytes_per_pixel,
            const PixelFormat& device, std::uint32_t display_w, std::uint32_t display_h);

  // Palette sources only: the device pixel of every register.
  void set_palette(const Palette& p);

  const Placement& placement() const { return placement_; }
  std::uint32_t source_row_bytes() const { return width_ * src_bpp_; }
  // Bytes one display row of the picture takes.
  std::uint32_t picture_row_bytes() const { return placement_.width * device_.bytes_per_pixel; }
  std::uint32_t device_bytes() const { return device_.bytes_per_pixel; }

  // Writes source row `src` as one display row of the picture, from `dst`
  // (the picture's left edge in that display row).
  void row(const std::uint8_t* src, std::uint8_t* dst) const { convert_(*this, src, dst); }

  // The source row that display row `top + y` of the picture shows, for y in
  // [0, placement().height).
  std::uint32_t source_row(std::uint32_t y) const;

  // Which source rows a frame converts: `want(ctx, y)` is asked once for
  // each source row y that the picture shows, in order, just before the row
  // would be converted (so that it can bring the row up to date first, and
  // the row is in the processor's cache when it is converted).
  struct RowFilter {
    bool (*want)(void* ctx, std::uint32_t row) = nullptr;
    void* ctx = nullptr;
  };

  // Writes into `frame` (display rows `line` bytes apart) every picture row
  // whose source row of `source` the filter wants. Stops when `halt` is no
  // longer 0, before the next source row.
  struct Written {
    std::uint32_t top = 0;  // display rows [top, bottom) written
    std::uint32_t bottom = 0;
    bool complete = true;
  };
  Written write(const std::uint8_t* source, RowFilter filter, std::uint8_t* frame,
                std::uint32_t line, const std::atomic<int>& halt) const;
  // The same for the source rows marked in `marked` or `also` (each one
  // flag a source row; a null `marked` marks them all).
  Written write(const std::uint8_t* source, const std::uint8_t* marked, const std::uint8_t* also,
                std::uint8_t* frame, std::uint32_t line, const std::atomic<int>& halt) const;

#if FBRT_CONVERT_AVX2
  // Whether converters made from now on take the loops compiled for AVX2
  // where the processor has it; false makes them take the others, for the
  // tests of those on such a processor.
  static inline bool take_avx2 = true;
#endif

 private:
  using Fn = void (*)(const Converter&, const std::uint8_t*, std::uint8_t*);
  // How a row is laid out across the display: scaled below 1x, as it is,
  // doubled, or by a larger factor.
  enum class Scale { down, one, two, many };
  // The loop of a row for device pixels of N bytes, each made by Pixel,
  // laid out as S says; on x86-64 compiled twice, for the processors with
  // AVX2 and for the others, and chosen by the processor.
  template <std::size_t N, class Pixel>
  static Fn choose(Scale s);
  // `Permutes`: compiled where vectors of eight 32-bit lanes permute in one
  // instruction (the AVX2 loops, 64-bit ARM's NEON).
  template <std::size_t N, class Pixel, Scale S, bool Permutes>
  static void rows(const Converter& c, const std::uint8_t* src, std::uint8_t* dst);
  template <std::size_t Bytes, bool Permutes>
  static void gather(const Converter& c, const std::uint8_t* src, std::uint8_t* spare,
                     std::size_t width);
  template <std::size_t N, class Pixel, Scale S>
  static void convert(const Converter& c, const std::uint8_t* src, std::uint8_t* dst);
#if FBRT_CONVERT_AVX2
  template <std::size_t N, class Pixel, Scale S>
  static void convert_avx2(const Converter& c, const std::uint8_t* src, std::uint8_t* dst);
#endif
  // A direct-colour source onto the device's fields: the loop of a pixel
  // format the compiler knows, or of the general tables.
  Fn choose_direct(Scale s);

  std::uint32_t width_, height_, src_bpp_;
  PixelFormat device_;
  FieldShifts shifts_;
  Placement placement_;
  std::vector<std::uint32_t> columns_;  // source column of each picture column when scaled down
  // The same in runs of up to eight picture columns whose source columns
  // lie within eight pixels from `from`: each run a vector permutation of
  // the eight (source pixels of 4 bytes, on x86-64's AVX2 and 64-bit ARM).
  struct Run {
    std::uint32_t from = 0;
    std::uint32_t count = 0;
    std::uint32_t lanes[8] = {};       // as the permutation's lanes of 4 bytes take them
    std::uint16_t half_lanes[8] = {};  // of 2 bytes
  };
  std::vector<Run> runs_;
  mutable std::vector<std::uint8_t> made_;  // the display row converted last
  // Rows on the way to a display row (see rows()), the second from four_at_.
  mutable std::vector<std::uint8_t> spare_;
  std::size_t four_at_ = 0;
  std::uint32_t lut_[256] = {};
  // A direct-colour source onto fields of no loop of their own: each byte
  // of the source pixel's share of the device pixel, 256 entries a byte,
  // lowest byte first (a device pixel is the OR of its bytes' shares, since
  // each of its bits is a copy of one source bit).
  std::uint32_t shares_[3 * 256] = {};
  // Each register's device pixel twice over, for the factor 2 of the
  // clock's modes on the usual monitors: one store a source pixel.
  std::uint64_t twice_[256] = {};
  Fn convert_ = nullptr;
  // Both display rows of a source row at once, where there is a way for it.
  void (*both_rows_)(const std::uint64_t*, const std::uint8_t*, std::uint8_t*, std::uint8_t*,
                     std::uint32_t) = nullptr;
  // At 2 bytes a pixel, the four display pixels of every two indices.
  std::vector<std::uint64_t> pairs_;
  // The display's own format at 1x: a row is copied from the source as it is.
  bool same_rows_ = false;
  // A row converted straight into the display row, not through made_.
  bool direct_rows_ = false;
};

}  // namespace fbrt::present
