// Text in windows and fonts: three windows on a 640x480 screen, each with its
// own colours, font and edge behaviour, and a highlighted title.
// Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

const char kTitle[] = "fbrt text windows - press a key";
const char kWrap[] =
    "This window wraps long lines onto the next row and scrolls up "
    "when the text reaches its last row. ";
const char kSmallFont[] = "8x8 font, window mode 1, line ";
const char kClip[] = "Mode 2 clips: what does not fit is dropped.";
const fbrt::Constant title_text(kTitle, sizeof kTitle);
const fbrt::Constant wrap_text(kWrap, sizeof kWrap);
const fbrt::Constant small_text(kSmallFont, sizeof kSmallFont);
const fbrt::Constant clip_text(kClip, sizeof kClip);

using namespace fbrt::colour;
using fbrt::attr::make256;
using fbrt::windmode::clip;
using fbrt::windmode::scroll;
using fbrt::windmode::wrap;
constexpr std::int32_t kText = fbrt::device::graphics_text;

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(fbrt::mode::vesa_640x480x8);

  // Attributes at 256 colours: a foreground and a background register.
  intr69(make256(white, blue));
  intr70(0, 0, 79, 0, scroll, 1);
  intr71(kText, title_text.addr());
  intr72(0, 0, 30, 0, make256(yellow, red));

  intr69(make256(light_green, black));
  intr70(2, 2, 40, 12, scroll, 1);
  for (int i = 0; i < 6; ++i) intr71(kText, wrap_text.addr());

  intr69(make256(white, magenta));
  intr70(2, 15, 30, 16, clip, 1);
  for (int i = 0; i < 3; ++i) intr71(kText, clip_text.addr());

  // Every character of the large font along the bottom rows.
  intr69(make256(light_grey, black));
  intr70(0, 22, 79, 29, scroll, 1);
  for (int c = 1; c < 256; ++c) {
    if (c != fbrt::ch::line_feed && c != fbrt::ch::enter) intr8(kText, c);
  }

  // Windows are measured in rows of the latest font: a carriage return
  // through the 8x8 selector makes it the current one without drawing.
  constexpr std::int32_t kSmall = kText | fbrt::font::small;
  intr8(kSmall, fbrt::ch::enter);
  intr69(make256(light_cyan, dark_grey));
  intr70(44, 4, 77, 24, wrap, 1);
  for (int line = 1; line <= 30; ++line) {
    intr71(kSmall, small_text.addr());
    intr11(kSmall, line);
    intr9(kSmall);
  }

  while (intr33() == 0) intr94(20000);
  return intr45(fbrt::mode::text);
}
