#include "drawing.h"

#include <fbrt/intrinsics.h>

#include <algorithm>
#include <cstdint>

#include "core/dseg.h"
#include "graphics/screen.h"

namespace fbrt::fuzz {

namespace {

using fbrt::dseg;

// Coordinates this far out cross every edge of the screen at shallow angles.
constexpr std::int32_t kNear = 1 << 16;

// Mostly coordinates near the screen, sometimes any 32-bit value.
std::int32_t coordinate(Reader& in, std::uint32_t extent, bool any) {
  const std::uint8_t kind = in.u8();
  if (any && (kind & 7) == 0) return in.i32();
  // A screen's extent is unsigned (a negative width asked for is a huge
  // one); past INT32_MAX it is as far as any coordinate reaches.
  const auto e = static_cast<std::int32_t>(std::min<std::uint32_t>(extent, INT32_MAX - 3));
  return (kind & 1) ? in.in(-kNear, kNear) : in.in(-3, e + 3);
}

// A font table of `height` rows per character for 256 characters, the bytes
// taken from the input (the rest zero).
void install_font(Reader& in) {
  const std::int32_t height = in.in(1, 32);
  const fbrt::Addr table = fenced(3, static_cast<std::size_t>(height) * 256);
  // At most sixteen bytes are set, at offsets that stay inside the table.
  for (std::int32_t i = 0; i < 16 && !in.empty(); ++i)
    fbrt::poke8(table + in.in(0, height * 256 - 1), in.u8());
  intr92(height, table);
}

// A zero-terminated text of up to 40 bytes from the input.
fbrt::Addr text(Reader& in) {
  const std::int32_t n = in.in(0, 40);
  // The extra byte holds the terminator at the very end of the block, so reading on past it meets
  // the fence.
  const fbrt::Addr t = fenced(2, static_cast<std::size_t>(n) + 1);
  for (std::int32_t i = 0; i < n; ++i) fbrt::poke8(t + i, in.u8());
  fbrt::poke8(t + n, 0);
  return t;
}

}  // namespace

void drawing_operation(Reader& in) {
  const std::uint32_t w = dseg.scrwidth, h = dseg.scrheight2;
  switch (in.u8() % 16) {
    case 0: {
      const std::int32_t x = coordinate(in, w, true), y = coordinate(in, h, true);
      intr41(x, y, in.i32());
      break;
    }
    case 1: {
      const std::int32_t x = coordinate(in, w, true), y = coordinate(in, h, true);
      intr42(x, y, in.i32());
      break;
    }
    case 2: {
      const std::int32_t x = coordinate(in, w, true), y = coordinate(in, h, true);
      intr43(x, y);
      break;
    }
    case 3: {
      const std::int32_t x = coordinate(in, w, true), y = coordinate(in, h, true);
      const std::int32_t v = intr44(x, y);
      // The casts turn negative coordinates into huge values, so -1 also counts as outside.
      if (static_cast<std::uint32_t>(x) >= w || static_cast<std::uint32_t>(y) >= h)
        check(v == 0, "pixel read outside the screen is not 0");
      break;
    }
    case 4: {
      // The caller answers for the picture: it holds width x height pixels.
      const std::int32_t x = coordinate(in, w, true), y = coordinate(in, h, true);
      const std::int32_t pw = in.in(-2, 300), ph = in.in(-2, 300);
      // Negative sizes count as 0 bytes here, yet intr81 still receives them unchanged.
      const std::size_t bytes = static_cast<std::size_t>(std::max(pw, 0)) *
                                static_cast<std::size_t>(std::max(ph, 0)) *
                                fbrt::bytes_per_pixel(dseg.scrdepth);
      const fbrt::Addr picture = fenced(1, bytes == 0 ? 1 : bytes);
      // Setting every 61st byte keeps big pictures cheap: 90000 bytes take 1476 writes.
      for (std::size_t i = 0; i < bytes; i += 61)
        fbrt::poke8(picture + static_cast<fbrt::Addr>(i), static_cast<std::uint32_t>(i));
      intr81(x, y, pw, ph, picture, in.i32());
      break;
    }
    case 5: {
      // The remainder keeps its sign, so x0 runs from -255 to 255.
      const std::int32_t x0 = in.i32() % 256, y0 = in.i32() % 128, x1 = in.i32() % 256,
                         y1 = in.i32() % 128;
      intr70(in.u8() & 1 ? x0 : in.i32(), y0, x1, in.u8() & 1 ? y1 : in.i32(), in.in(-1, 3),
             in.u8() & 1);
      break;
    }
    case 6: {
      const std::int32_t c0 = in.i32() % 256, r0 = in.i32() % 128, c1 = in.i32() % 256,
                         r1 = in.i32() % 128;
      intr72(c0, r0, in.u8() & 1 ? c1 : in.i32(), r1, in.i32());
      break;
    }
    case 7:
      intr69(in.i32());
      break;
    case 8: {
      const std::int32_t font = in.u8() & 3;
      // The font sits above the device's low byte: font 2 gives 0x206.
      for (std::int32_t n = in.in(1, 24); n > 0; --n) intr8(6 | (font << 8), in.u8());
      break;
    }
    case 9: {
      const std::int32_t font = in.u8() & 3;
      intr71(6 | (font << 8), text(in));
      break;
    }
    case 10:
      install_font(in);
      break;
    case 11: {
      const std::int32_t n = in.in(-1, 3);
      // The height follows the font number: 1 takes 8, 2 and 3 take 14, -1 and 0 take 16.
      intr92(n == 1 ? 8 : n >= 2 ? 14 : 16, intr91(n));
      break;
    }
    case 12:
      intr40();
      break;
    case 13: {
      const std::int32_t f1 = in.in(-20, 40), f2 = in.in(-20, 40);
      intr52(f1, f2);
      intr48(6, in.f64());
      break;
    }
    case 14: {
      const std::int32_t v = in.i32();
      if (in.u8() & 1)
        intr11(6, v);
      else
        intr27(6, v);
      break;
    }
    // Only 15 gets here; both arguments lie between -999 and 999.
    default:
      intr23(in.i32() % 1000, in.i32() % 1000);
      break;
  }
}

}  // namespace fbrt::fuzz
