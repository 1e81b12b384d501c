// The attribute and text-output intrinsics of the graphics text device.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "devices/dispatch.h"
#include "graphics/attribute.h"
#include "graphics/text.h"

extern "C" {

void intr69(std::int32_t attribute) { fbrt::set_attribute(static_cast<std::uint32_t>(attribute)); }

// The text ends at a byte 0 or at 0xA0, a packed text's marked space.
void intr71(std::int32_t device, fbrt::Addr text) {
  using namespace fbrt;
  dseg.nowdev = device;
  // The output dispatch ignores the font selector's bits.
  if ((static_cast<std::uint32_t>(device) & ~0x300u) == device::graphics_text)
    return text_out6(text);
  for (Addr a = text;; ++a) {
    const std::uint8_t b = peek8(a);
    if (b == 0 || b == 0xA0) return;
    chout(b);
  }
}

}  // extern "C"
