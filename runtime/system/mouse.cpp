// The mouse: position clamped to the screen, raw movement (mickeys) and
// buttons, from the PS/2 packets of the mouse device. The counters are 32-bit
// fields of the run state that the application may also set; they wrap.
#include "system/mouse.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/wrap.h"
#include "graphics/pointer.h"
#include "platform/mouse_device.h"

namespace fbrt {

namespace {

std::int32_t clamp(std::int32_t v, std::uint32_t limit) {
  const auto hi = static_cast<std::int32_t>(limit);
  return v < 0 ? 0 : v > hi ? hi : v;
}

// Byte 0 carries the buttons in bits 0-2 and the signs of the two 9-bit
// movements in bits 4 (x) and 5 (y); bytes 1 and 2 are their low 8 bits.
void readmice() {
  std::uint8_t* packet = ptr<std::uint8_t>(dseg.micemem);
  if (mouse_device::read_packet(dseg.micefd, packet) < 3) {
    dseg.micedx = dseg.micedy = 0;
    return;
  }
  dseg.micebut = packet[0] & 7;
  dseg.micedx = packet[1] - ((packet[0] & 0x10) ? 256 : 0);
  dseg.mickx = wrap_add(dseg.mickx, dseg.micedx);
  dseg.micedy = packet[2] - ((packet[0] & 0x20) ? 256 : 0);
  dseg.micky = wrap_add(dseg.micky, dseg.micedy);
}

}  // namespace

bool open_mouse() {
  dseg.micefd = mouse_device::open();
  if (dseg.micefd < 0) return false;
  dseg.mickx = dseg.micky = dseg.mickx0 = dseg.micky0 = 0;
  dseg.micebut = 0;
  // The screen was just cleared (or nothing is drawn yet): the pixels under
  // a pointer shown before are gone, there is nothing to put back.
  dseg.mouseptron = 0;
  dseg.micex = dseg.mousex = static_cast<std::int32_t>(dseg.scrwidth >> 1);
  dseg.micey = dseg.mousey = static_cast<std::int32_t>(dseg.scrheight >> 1);
  return true;
}

Addr read_mouse() {
  readmice();
  dseg.micex = clamp(wrap_add(dseg.micex, dseg.micedx), dseg.scrwidth);
  dseg.micey = clamp(wrap_add(dseg.micey, dseg.micedy), dseg.scrheight);
  dseg.micey_ = wrap_sub(static_cast<std::int32_t>(dseg.scrheight), dseg.micey);
  return addr(&dseg.micex);
}

}  // namespace fbrt

extern "C" {

std::int32_t intr85() { return fbrt::open_mouse() ? -1 : 0; }

fbrt::Addr intr86() { return fbrt::read_mouse(); }

// The pointer follows the mouse record's x and screen row.
void intr78() {
  using namespace fbrt;
  const Addr record = read_mouse();
  move_pointer(peek32(record), peek32(record + 4));
}

fbrt::Addr intr87() {
  using fbrt::dseg;
  fbrt::readmice();
  dseg.mickdx = fbrt::wrap_sub(dseg.mickx, dseg.mickx0);
  dseg.mickx0 = dseg.mickx;
  dseg.mickdy = fbrt::wrap_sub(dseg.micky, dseg.micky0);
  dseg.micky0 = dseg.micky;
  return fbrt::addr(&dseg.mickdx);
}

}  // extern "C"
