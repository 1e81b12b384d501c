// Text in windows and fonts: three windows on a 640x480 screen, each with its
// own colours, font and edge behaviour, and a highlighted title.
// Any key ends it.
#include <fbrt/intrinsics.h>

namespace {

const char kTitle[] = "fbrt text windows - press a key";
const char kWrap[] = "This window wraps long lines onto the next row and scrolls up "
                     "when the text reaches its last row. ";
const char kSmall[] = "8x8 font, window mode 1, line ";
const char kClip[] = "Mode 2 clips: what does not fit is dropped.";
const fbrt::Constant title(kTitle, sizeof kTitle);
const fbrt::Constant wrap(kWrap, sizeof kWrap);
const fbrt::Constant small(kSmall, sizeof kSmall);
const fbrt::Constant clip(kClip, sizeof kClip);

// Attributes at 256 colours: background register * 256 + foreground register.
constexpr std::int32_t attr(std::int32_t background, std::int32_t foreground) {
  return background * 256 + foreground;
}

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(0x101);

  intr69(attr(1, 15));
  intr70(0, 0, 79, 0, 0, 1);
  intr71(6, title.addr());
  intr72(0, 0, 30, 0, attr(4, 14));

  intr69(attr(0, 10));
  intr70(2, 2, 40, 12, 0, 1);
  for (int i = 0; i < 6; ++i) intr71(6, wrap.addr());

  intr69(attr(5, 15));
  intr70(2, 15, 30, 16, 2, 1);
  for (int i = 0; i < 3; ++i) intr71(6, clip.addr());

  // Every character of the large font along the bottom rows.
  intr69(attr(0, 7));
  intr70(0, 22, 79, 29, 0, 1);
  for (int c = 1; c < 256; ++c) {
    if (c != 10 && c != 13) intr8(6, c);
  }

  // Windows are measured in rows of the latest font: a carriage return
  // through the 8x8 selector makes it the current one without drawing.
  intr8(0x106, 13);
  intr69(attr(8, 11));
  intr70(44, 4, 77, 24, 1, 1);
  for (int line = 1; line <= 30; ++line) {
    intr71(0x106, small.addr());
    intr11(0x106, line);
    intr9(0x106);
  }

  while (intr33() == 0) intr94(20000);
  return intr45(3);
}
