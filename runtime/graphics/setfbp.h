// The application's screen at start-up and at the end.
#pragma once

namespace fbrt {

// Opens and maps the framebuffer at start-up and fills the screen fields.
void setfbp();

// Gives the display back to the console at the geometry it had at start-up
// (the virtual height included).
void nopage2();

}  // namespace fbrt
