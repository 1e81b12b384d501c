// The terminal cursor: visibility and position.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "devices/direct.h"
#include "devices/numout.h"
#include "platform/terminal.h"

extern "C" std::int32_t intr88(std::int32_t flag) {
  fbrt::terminal::note_cursor_shown(flag != 0);
  fbrt::text("\x1b[?25");
  return fbrt::putcharnow(flag == 0 ? 'l' : 'h');
}

// The terminal counts rows and columns from 1. The numbers go through device
// 0, which moves the pen on the way; the pen is then set to the cell's pixel
// position.
extern "C" void intr23(std::int32_t column, std::int32_t row) {
  using fbrt::dseg;
  fbrt::putcharnow(27);
  fbrt::putcharnow('[');
  dseg.nowdev = 0;
  fbrt::intout(static_cast<std::int32_t>(static_cast<std::uint32_t>(row) + 1u));
  fbrt::putcharnow(';');
  fbrt::intout(static_cast<std::int32_t>(static_cast<std::uint32_t>(column) + 1u));
  fbrt::putcharnow('H');
  dseg.penx = static_cast<std::int32_t>(8u * static_cast<std::uint32_t>(column));
  dseg.peny = static_cast<std::int32_t>(static_cast<std::uint32_t>(dseg.fontheight) *
                                        static_cast<std::uint32_t>(row));
}
