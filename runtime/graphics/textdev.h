// Device 6, text drawn into the framebuffer inside a window of cells.
#pragma once

namespace fbrt {

// Sets the text window to the whole screen in cells of 8 x fontheight.
void fullwind();

}  // namespace fbrt
