// Single points made in the program's own loop. A point is a few loads and
// one store, so a call into the library costs as much again as the point
// itself; intrinsics.h therefore gives intr41 an inline definition that the
// compiler uses where it inlines and never emits: every other reference (a
// call the compiler keeps, intr41 taken by address, a program built as C or
// with optimisation off) reaches the library's own entry, which makes the
// same point. The classes a mode switch sets for most drawing, 8, 24 and 32
// at opacity 255, are stored here; every other depth and colour goes to the
// library with the pen already moved and the point inside the drawable
// area.
//
// Define FBRT_POINTS_OUT_OF_LINE before including <fbrt/intrinsics.h> to call
// the library's entry everywhere.
//
// Internal to the library and its headers: programs call intr41.
#pragma once

#include <fbrt/memory.h>
#include <fbrt/screen_changes.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fbrt::detail {

// The screen record inside the run-state record (the address intr97 hands
// out, the layout of fbrt::ScreenRecord): byte offsets of the fields a
// point reads and writes. The application may write any of them, so a
// point reads them again every time.
inline constexpr Addr kRecordWidth = 0;
inline constexpr Addr kRecordDepth = 8;
inline constexpr Addr kRecordFramebuf = 12;
inline constexpr Addr kRecordPenX = 16;
inline constexpr Addr kRecordPenY = 20;
inline constexpr Addr kRecordDrawableHeight = 36;

// On a 64-bit host the run-state record has a fixed place in the
// application window, so the record's fields are one addition from the
// window's base, which the pixel's own address needs anyway. On a 32-bit
// host the library maps it where the system puts it and keeps the address
// here.
inline constexpr Addr kScreenRecordAt = 0x0001006C;
extern const Addr screen_record;

inline Addr screen_record_at() noexcept {
  if constexpr (sizeof(void*) == 8) {
    return kScreenRecordAt;
  } else {
    return screen_record;
  }
}

// Pixel value `v` at `a`, in row y. On an emulated screen (rows != 0) a
// point that changes nothing stores nothing, and a change is recorded for
// the presenter: a program that draws the same picture over and over then
// costs the presenter nothing between changes. Elsewhere the screen is the
// device's own memory, where a read costs more than the store. The
// application may have placed framebuf anywhere, so a pixel need not be
// aligned to its size.
template <class T>
inline void set_pixel(Addr a, T v, std::uint32_t y) noexcept {
  std::byte* const p = ptr(a);
  if (screen_changes.rows != 0) {
    T old;
    std::memcpy(&old, p, sizeof old);
    if (old == v) return;
    std::memcpy(p, &v, sizeof v);
    changed_row(y);
    return;
  }
  std::memcpy(p, &v, sizeof v);
}

// A class-32 colour of opacity 255 as the blend leaves any pixel: each
// colour byte one level darker, 0 staying 0, the top byte 255.
inline std::uint32_t one_darker_opaque(std::uint32_t c) noexcept {
#if defined(__SSE2__)
  // One subtraction that stops at 0 in every byte: a third of the
  // instructions of the word arithmetic below.
  const __m128i darker =
      _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_cvtsi32_si128(0x00010101));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(darker));
#else
  const std::uint32_t x = c & 0x00FFFFFFu;
  const std::uint32_t nonzero = (((x & 0x7F7F7Fu) + 0x7F7F7Fu) | x) & 0x808080u;
  return (x - (nonzero >> 7)) | 0xFF000000u;
#endif
}

// A point at (x, y) inside the drawable area, for every depth and colour
// that point() leaves to the library.
void point_in_area(std::uint32_t x, std::uint32_t y, std::uint32_t colour) noexcept;

// intr41: the pen moves to (x, y) whether or not the point is drawn; the
// point is drawn when x < scrwidth and y < scrheight2, compared unsigned so
// that negative coordinates are outside. Pixel number y x scrwidth + x,
// each product and sum wrapping at 2^32 as 32-bit addresses do, so that
// whatever the record holds the place stays inside the window.
inline void point(std::int32_t x, std::int32_t y, std::int32_t colour) noexcept {
  const Addr record = screen_record_at();
  *ptr<std::int32_t>(record + kRecordPenX) = x;
  *ptr<std::int32_t>(record + kRecordPenY) = y;
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  const std::uint32_t width = *ptr<const std::uint32_t>(record + kRecordWidth);
  if (uy >= *ptr<const std::uint32_t>(record + kRecordDrawableHeight) || ux >= width) return;
  const auto c = static_cast<std::uint32_t>(colour);
  const std::uint32_t depth = *ptr<const std::uint32_t>(record + kRecordDepth);
  const Addr framebuf = *ptr<const Addr>(record + kRecordFramebuf);
  const Addr pixel = uy * width + ux;
  switch (depth) {
    case 8:
      return set_pixel(framebuf + pixel, static_cast<std::uint8_t>(c), uy);
    case 24:
      return set_pixel(framebuf + pixel * 4, c | 0xFF000000u, uy);
    case 32:
      if (c >= 0xFF000000u) return set_pixel(framebuf + pixel * 4, one_darker_opaque(c), uy);
      break;
    default:
      break;
  }
  point_in_area(ux, uy, c);
}

}  // namespace fbrt::detail

#if !defined(FBRT_POINTS_OUT_OF_LINE)
extern "C" {
extern inline __attribute__((gnu_inline)) void intr41(std::int32_t x, std::int32_t y,
                                                      std::int32_t colour) {
  fbrt::detail::point(x, y, colour);
}
}  // extern "C"
#endif
