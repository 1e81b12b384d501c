// The built-in fonts in the application's address space, and the intrinsics
// that hand them out or install an application's large font.
#include "graphics/fonts.h"

#include <fbrt/intrinsics.h>

#include <cstring>

#include "graphics/fonts_data.h"

namespace fbrt {

// Applications read the fonts by address, so they live in the static storage
// inside the window rather than in the library's own read-only data.
void load_fonts(Statics& s) {
  std::memcpy(s.font8, font8_data, sizeof s.font8);
  std::memcpy(s.font14, font14_data, sizeof s.font14);
  std::memcpy(s.font16, font16_data, sizeof s.font16);
}

}  // namespace fbrt

extern "C" {

fbrt::Addr intr91(std::int32_t n) {
  using namespace fbrt;
  if (n <= 0) return addr(statics.font16);
  return n == 1 ? dseg.pfont8 : dseg.pfont14;
}

void intr92(std::int32_t height, fbrt::Addr font) {
  using namespace fbrt;
  dseg.pfont16 = font;
  dseg.fontheight6 = height;
  dseg.fontheight = height;
}

}  // extern "C"
