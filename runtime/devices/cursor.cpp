// The terminal cursor: visibility and position.
#include "devices/cursor.h"

#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include "core/dseg.h"
#include "core/wrap.h"
#include "devices/direct.h"
#include "devices/numout.h"
#include "platform/terminal.h"

namespace fbrt {

std::int32_t set_cursor_shown(bool shown) {
  terminal::note_cursor_shown(shown);
  text(shown ? kShowCursor : kHideCursor);
  return shown ? 'h' : 'l';
}

}  // namespace fbrt

extern "C" std::int32_t intr88(std::int32_t flag) { return fbrt::set_cursor_shown(flag != 0); }

// The terminal counts rows and columns from 1. The numbers go through device
// 0, which moves the pen on the way; the pen is then set to the cell's pixel
// position.
extern "C" void intr23(std::int32_t column, std::int32_t row) {
  using fbrt::dseg;
  fbrt::putcharnow(27);
  fbrt::putcharnow('[');
  dseg.nowdev = fbrt::device::console;
  fbrt::intout(fbrt::wrap_add(row, 1));
  fbrt::putcharnow(';');
  fbrt::intout(fbrt::wrap_add(column, 1));
  fbrt::putcharnow('H');
  dseg.penx = fbrt::wrap_mul(8, column);
  dseg.peny = fbrt::wrap_mul(dseg.fontheight, row);
}
