// Device 6, the graphics text device: opening, keys echoed on the screen,
// and the window over the whole screen. Character output is in
// text_output.cpp.
#include "graphics/textdev.h"

#include "core/arith.h"
#include "core/dseg.h"
#include "devices/devices.h"
#include "devices/keyboard.h"
#include "graphics/depth.h"

namespace fbrt {

void fullwind() {
  dseg.windx0 = 0;
  dseg.windy0 = 0;
  dseg.windx1 = static_cast<i32>(dseg.scrwidth / 8 - 1);
  // A font height of 0 (installed by the application) is a division by zero.
  dseg.windy1 =
      static_cast<i32>(udiv(dseg.scrheight, static_cast<u32>(dseg.fontheight)).quotient - 1);
}

// Input comes from the keyboard, so opening it is opening the keyboard.
std::int32_t openi6() { return openi1(); }

std::int32_t openo6() {
  dseg.attrib = depth_class(dseg.scrdepth).reset_attribute;
  dseg.penx = 0;
  dseg.peny = 0;
  dseg.windmode = 0;
  fullwind();
  return 0;
}

// One raw byte from the terminal, echoed by drawing it (carriage return and
// line feed move the pen instead). At the end of standard input the device
// delivers the end-of-data character, as the keyboard does, so that a reader
// of numbers or lines stops instead of reading 0 for ever; nothing was typed,
// so nothing is drawn.
std::int32_t chin6() {
  const i32 c = read_key_byte();
  if (c == 0 && stdin_ended()) {
    dseg.lastch = end_of_data;
    return end_of_data;
  }
  dseg.lastch = c;
  chout6(c);
  return c;
}

}  // namespace fbrt
