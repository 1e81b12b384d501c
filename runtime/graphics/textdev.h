// Device 6, text drawn into the framebuffer inside a window of cells.
#pragma once

#include <cstdint>

namespace fbrt {

// The device's operations, as the device table holds them (through
// core/above.h): opening for input is opening the keyboard; opening for
// output resets the attribute, the pen, the window mode and the window;
// input is a raw key echoed on the screen; output draws or interprets one
// character (text_output.cpp).
std::int32_t openi6();
std::int32_t openo6();
std::int32_t chin6();
std::int32_t chout6(std::int32_t c);

// Sets the text window to the whole screen in cells of 8 x fontheight.
void fullwind();

}  // namespace fbrt
