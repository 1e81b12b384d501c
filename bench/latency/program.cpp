// The latency program: mode 0x101, then one change drawn for each key the
// driver types ('p' a point, 'e' that point erased, 'r' a one-row rule of 41
// pixels, 'b' an 8x16 block, 'g' a glyph of the 8x16 font, 's' a byte stored
// through fbrt::ptr, which records nothing, 'h' a point on the page not
// shown), until 'q'. A change always alters the pixel the driver watches:
// it is drawn in white, or in light red where white already is.
#include <fbrt/intrinsics.h>
#include <fbrt/records.h>

#include <csignal>
#include <cstdlib>

#include "spots.h"

namespace {

using latency::Kind;

std::int32_t colour_over(latency::Spot s) { return intr44(s.x, s.y) == 15 ? 12 : 15; }

void draw(Kind k, std::int32_t i) {
  const latency::Spot s = latency::spot(k, i);
  const std::int32_t c = colour_over(latency::watched(k, s));
  switch (k) {
    case Kind::point:
      intr41(s.x, s.y, c);
      return;
    case Kind::erase:
      intr41(s.x, s.y, 0);
      return;
    case Kind::row:
      intr43(s.x, s.y);
      intr42(s.x + 40, s.y, c);
      return;
    case Kind::block:
      for (std::int32_t r = 0; r < 8; ++r) {
        intr43(s.x, s.y + r);
        intr42(s.x + 15, s.y + r, c);
      }
      return;
    case Kind::glyph:
      // The full block of code page 437, in the attribute's foreground.
      intr69(c);
      intr43(s.x, s.y);
      intr8(6, 219);
      return;
    case Kind::stored:
      *fbrt::ptr<std::uint8_t>(fbrt::screen_record().framebuf +
                               static_cast<fbrt::Addr>(s.y * 640 + s.x)) =
          static_cast<std::uint8_t>(c);
      return;
    case Kind::hidden:
      intr41(s.x, s.y, c);
      return;
  }
}

}  // namespace

extern "C" std::int32_t progrm() {
  // A SIGSEGV disposition of the program's own (here the default) takes the
  // write protection of a still page away: FBRT_LATENCY_OWN_SIGSEGV=1
  // measures the other way of finding stores.
  if (const char* own = std::getenv("FBRT_LATENCY_OWN_SIGSEGV"); own && *own == '1')
    std::signal(SIGSEGV, SIG_DFL);
  intr45(0x101);
  intr98();
  intr8(0, 'R');
  std::int32_t count[128] = {};
  for (;;) {
    const std::int32_t key = intr7(1);
    if (key == 'q' || key == 26) break;
    if (key <= 0 || key >= 128) continue;
    const auto k = static_cast<Kind>(key);
    // An erase takes the place of the point drawn last.
    const std::int32_t i = k == Kind::erase ? count['p'] - 1 : count[key]++;
    draw(k, i);
  }
  return intr45(3);
}
