// The framebuffer: start-up mapping and the exit step.
#pragma once

#include "display/display.h"

namespace fbrt {

// Called before a mode switch changes the display, and at the end: on a
// virtual framebuffer, the picture of a graphics mode is kept beside the
// file (PATH.last) when the display goes back to the console, and that
// kept picture is cleared when a graphics mode is set again.
void before_display_change(Show next);

// Opens and maps the framebuffer at start-up and fills the screen fields.
void setfbp();

// Gives the display back to the console at the geometry it had at start-up
// (the virtual height included).
void nopage2();

// A screen mode was set (for the message about a stand-in framebuffer).
void note_mode_set();

// Writes at shutdown, after the terminal is restored, any message about the
// framebuffer that the user must see (for example a device that could not be
// opened).
void report_framebuffer();

}  // namespace fbrt
