/*
 * Builds the run-state record and, after it, the static storage in the window's static region; a
 * reset assigns over both in place, so their addresses stay the same.
 */
#include "core/dseg.h"

#include <new>

#include "core/above.h"
#include "core/host_state.h"
#include "core/window.h"

namespace fbrt {

namespace {

Dseg& place_dseg() {
  static_assert(sizeof(Dseg) + sizeof(Statics) < 0x00100000);
  return *new (window::static_region()) Dseg{};
}

Statics& place_statics() {
  // Rounds the record's size up to a multiple of 16: 1000 bytes would put the statics at offset
  // 1008.
  auto* after = static_cast<std::byte*>(window::static_region()) + ((sizeof(Dseg) + 15) & ~15u);
  return *new (after) Statics{};
}

}  // namespace

Dseg& dseg = place_dseg();
Statics& statics = place_statics();

void reset_run_state() {
  dseg = Dseg{};
  statics = Statics{};
  host = HostState{};
  dseg.pmousebg = addr(statics.mousebg);
  dseg.micemem = addr(&dseg.miceb0);
  dseg.regstruc.red = addr(&dseg.redval);
  dseg.regstruc.green = addr(&dseg.grnval);
  dseg.regstruc.blue = addr(&dseg.bluval);
  dseg.kbbufptr = addr(dseg.kbbuf);
  dseg.inbufptr = addr(statics.inbuf);
  dseg.outbufptr = addr(statics.outbuf);
  dseg.psbuf = addr(dseg.pbuf);
  // Must follow the assignment to statics, which would wipe the fonts and palette.
  above::fill_statics(statics);
  dseg.pfont16 = addr(statics.font16);
  dseg.pfont8 = addr(statics.font8);
  dseg.pfont14 = addr(statics.font14);
}

}  // namespace fbrt
