// The framebuffer: start-up mapping and the exit step.
#pragma once

namespace fbrt {

// Opens and maps the framebuffer at start-up and fills the screen fields.
void setfbp();

// Puts the device's virtual height back to its visible height.
void nopage2();

// Writes at shutdown, after the terminal is restored, any message about the
// framebuffer that the user must see (for example a device that could not be
// opened).
void report_framebuffer();

}  // namespace fbrt
