// Test application for the graphics text device: in mode 0x101 (640x480, 8
// bits) a title and every code in each built-in font, then numbered lines
// until the window has scrolled by one row of 16 pixels, taking the first
// 16 pixel rows (the 8x8 title and first row of codes) away.
#include <fbrt/intrinsics.h>

#include <string>

namespace {

void write(std::int32_t device, const std::string& s) {
  for (unsigned char c : s) intr8(device, c);
}

struct Block {
  std::int32_t device;  // font selector in bits 8-9: 8x8, 8x14, automatic (8x16)
  const char* title;
  std::int32_t title_colours, code_colours;
};

}  // namespace

extern "C" std::int32_t progrm() {
  intr45(0x101);
  const Block blocks[] = {
      {0x106, "8x8 font", 0x010E, 0x000F},
      {0x206, "8x14 font", 0x040F, 0x000B},
      {0x006, "8x16 font", 0x020F, 0x000A},
  };
  for (const Block& b : blocks) {
    intr69(b.title_colours);
    write(b.device, std::string(b.title) + "\r\n");
    intr69(b.code_colours);
    for (int c = 0; c < 256; ++c) {
      // Carriage return and line feed are not glyphs on this device.
      intr8(b.device, c == 10 || c == 13 ? ' ' : c);
      if (c % 64 == 63) intr9(b.device);
    }
  }
  intr69(0x0007);
  for (int n = 1; n <= 18; ++n) {
    write(6, "line ");
    intr11(6, n);
    intr9(6);
  }
  // Shutdown puts the start-up geometry back: the page is looked at first.
  intr8(0, 'R');
  intr7(1);
  return 0;
}
