// Terminal cursor visibility.
#include <fbrt/intrinsics.h>

#include "devices/direct.h"

extern "C" std::int32_t intr88(std::int32_t flag) {
  fbrt::text("\x1b[?25");
  return fbrt::putcharnow(flag == 0 ? 'l' : 'h');
}
