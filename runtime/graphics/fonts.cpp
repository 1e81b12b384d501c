#include "graphics/fonts.h"

namespace fbrt {

// Not yet built: the fonts stay blank.
void load_fonts(Statics&) {}

}  // namespace fbrt
