#include "graphics/setfbp.h"

#include "display/display.h"
#include "display/hand_over.h"
#include "graphics/screen.h"

namespace fbrt {

void setfbp() {
  const display::Mapped screen = display::start(drawable_bytes);
  place_screen(screen);
}

// The console as it was at start-up, whatever path the screen took: the
// last picture presented, the display given back, the device's geometry.
void nopage2() { display::leave(display::Way::to_console); }

}  // namespace fbrt
