// Not yet built: the framebuffer.
#include "graphics/framebuffer.h"

namespace fbrt {

void setfbp() {}
void nopage2() {}
void report_framebuffer() {}

}  // namespace fbrt
