// Blanking the display: the device's own blanking, or on an emulated
// screen the display that shows it.
#include <fbrt/intrinsics.h>
#include <linux/fb.h>

#include "core/dseg.h"
#include "display/display.h"

extern "C" std::int32_t intr102(std::int32_t flag) {
  return fbrt::display::blank(fbrt::dseg.fbfd, flag != 0 ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK);
}
