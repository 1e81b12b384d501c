// Not yet built: the graphics text device.
#include "graphics/textdev.h"

#include "core/dseg.h"
#include "devices/devices.h"

namespace fbrt {

void fullwind() {
  dseg.windx0 = 0;
  dseg.windy0 = 0;
  dseg.windx1 = static_cast<i32>(dseg.scrwidth / 8 - 1);
  dseg.windy1 = static_cast<i32>(dseg.scrheight / static_cast<u32>(dseg.fontheight) - 1);
}

std::int32_t openi6() { return 0; }
std::int32_t openo6() { return 0; }
std::int32_t chin6() { return 26; }
std::int32_t chout6(std::int32_t) { return 0; }

}  // namespace fbrt
