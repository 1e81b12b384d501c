#include "graphics/setfbp.h"

#include "core/dseg.h"
#include "display/display.h"
#include "display/hand_over.h"
#include "graphics/screen.h"

namespace fbrt {

void setfbp() {
  const display::Geometry initial{dseg.scrwidth, dseg.scrheight, dseg.scrdepth, dseg.bytesPerLine};
  const display::Started s = display::start(drawable_bytes, initial);
  // Without a device the record keeps its handle: its requests fail as on
  // any descriptor that is no framebuffer.
  if (s.handle >= 0) dseg.fbfd = s.handle;
  const display::Geometry& g = s.geometry;
  dseg.bytesPerLine = g.line_bytes;
  dseg.scrwidth = dseg.scrwidth0 = g.width;
  dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = g.height;
  dseg.scrdepth = dseg.scrdepth0 = g.bits;
  place_screen(s.screen);
}

// The console as it was at start-up, whatever path the screen took: the
// last picture presented, the display given back, the device's geometry.
void nopage2() { display::leave(display::Way::to_console); }

}  // namespace fbrt
