// The default palette (the VGA's, with its 6-bit levels times 4) and the
// palette requests.
#include "graphics/palette.h"

#include <fbrt/intrinsics.h>
#include <linux/fb.h>

#include "display/display.h"

namespace fbrt {

namespace {

// A level of the 6-bit DAC as the 16-bit component the kernel expects.
std::uint16_t component(unsigned level6) { return static_cast<std::uint16_t>(level6 * 4u << 8); }

// The grey ramp of registers 16-31, in 6-bit levels.
constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Registers 32-247: three brightnesses (top level 63, 28, 16) at three
// saturations, each block running its five levels from the lowest to the
// top. The levels between are evenly spaced, halves rounded down.
struct Block {
  unsigned low, top;
};
constexpr Block kBlocks[9] = {{0, 63},  {31, 63}, {45, 63}, {0, 28}, {14, 28},
                              {20, 28}, {0, 16},  {8, 16},  {11, 16}};

unsigned block_level(const Block& b, unsigned i) {
  return b.low + (2 * (b.top - b.low) * i + 3) / 8;
}

// The wheel of 24 entries from blue through magenta, red, yellow, green and
// cyan: one component rises over four entries, holds, and falls over four;
// green trails red by eight entries and blue leads it by eight.
unsigned wheel_index(int k) {
  k = ((k % 24) + 24) % 24;
  if (k <= 4) return static_cast<unsigned>(k);
  if (k <= 12) return 4;
  if (k <= 16) return static_cast<unsigned>(16 - k);
  return 0;
}

// The kernel's colour map for a record in application memory that holds one
// (the default palette, the one-register record of intr90): start, length,
// then the application addresses of the components.
template <class Record>
fb_cmap cmap_of(const Record& r) {
  fb_cmap cmap{};
  cmap.start = r.start;
  cmap.len = r.len;
  cmap.red = ptr<std::uint16_t>(r.red);
  cmap.green = ptr<std::uint16_t>(r.green);
  cmap.blue = ptr<std::uint16_t>(r.blue);
  cmap.transp = r.transp ? ptr<std::uint16_t>(r.transp) : nullptr;
  return cmap;
}

}  // namespace

void build_default_palette(PalStruc& p) {
  p.start = 0;
  p.len = 256;
  p.red = addr(p.palred);
  p.green = addr(p.palgrn);
  p.blue = addr(p.palblu);
  p.transp = 0;
  const auto set = [&p](unsigned reg, unsigned r6, unsigned g6, unsigned b6) {
    p.palred[reg] = component(r6);
    p.palgrn[reg] = component(g6);
    p.palblu[reg] = component(b6);
  };
  for (unsigned n = 0; n < 16; ++n) {
    const Rgb c = standard_colour(n);
    set(n, c.red / 4u, c.green / 4u, c.blue / 4u);
  }
  for (unsigned n = 0; n < 16; ++n) set(16 + n, kGreys[n], kGreys[n], kGreys[n]);
  for (unsigned b = 0; b < 9; ++b) {
    for (int k = 0; k < 24; ++k) {
      set(32 + 24 * b + static_cast<unsigned>(k), block_level(kBlocks[b], wheel_index(k)),
          block_level(kBlocks[b], wheel_index(k - 8)), block_level(kBlocks[b], wheel_index(k + 8)));
    }
  }
  for (unsigned reg = 248; reg < 256; ++reg) set(reg, 0, 0, 0);
}

int load_default_palette(int fd) {
  const PalStruc& p = statics.palstruc;
  return display::set_colours(fd, cmap_of(p));
}

}  // namespace fbrt

extern "C" std::int32_t intr90(std::int32_t reg, std::int32_t red, std::int32_t green,
                               std::int32_t blue) {
  using namespace fbrt;
  dseg.bluval = static_cast<std::uint16_t>((blue & 255) << 8);
  dseg.grnval = static_cast<std::uint16_t>((green & 255) << 8);
  dseg.redval = static_cast<std::uint16_t>((red & 255) << 8);
  dseg.regstruc.start = static_cast<u32>(reg & 255);
  // The request as the record holds it; an emulated screen's registers are
  // the library's own (the device, at 16 or 32 bits, has none to set).
  return display::set_colours(dseg.palfbfd, cmap_of(dseg.regstruc));
}
