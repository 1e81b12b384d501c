// The display: the one owner of the screen memory the application draws
// into and of the monitor that shows it. A mode the device grants exactly is
// drawn straight into its memory (the direct path); any other is emulated:
// the screen is memory of exactly the geometry asked for, at the window's
// framebuffer place, and the presenter shows its page on the device in the
// device's own format and size. The device's geometry found at start-up is
// what it holds again at the end, whatever ran. Every way the display is
// given up and taken back is in display/hand_over.h.
#pragma once

#include <cstdint>

#include "display/hand_over.h"
#include "display/output.h"

namespace fbrt::display {

// Start-up: finds the framebuffer ($FRAMEBUFFER, /dev/fb0, a DRM card, the
// per-user virtual framebuffer) and falls back to the virtual one when it
// cannot be used. The start-up screen: the device's own memory, or an
// emulated screen of its size on a DRM card, at the geometry the device
// runs at, and the device's handle; with fb 0 nothing could be had, and the
// caller places memory of `bytes` that nothing shows, at the geometry
// `otherwise` (handle -1).
struct Started {
  Mapped screen;
  Geometry geometry;
  int handle = -1;
};
Started start(DrawableBytes drawable, const Geometry& otherwise);

// A mode switch to width x height with `bytes_per_pixel` bytes a pixel (1,
// 2 or 4: 8, 16 or 32 bits on the device) and two pages: the device asked
// for it exactly first, else an emulated screen. With Show::console (mode
// 3) an emulated screen is not presented and the display goes back to the
// console. Returns the screen, the handle for the screen record's fbfd and
// palfbfd (-1 without a device), and what went wrong, for the mode switch's
// messages.
enum class Show { picture, console };
struct ModeSet {
  Mapped screen;
  int handle = -1;
  bool set_failed = false;
  bool fix_failed = false;
};
ModeSet set_mode(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                 Show show);

// The display back to the console at the end (Way::to_console or
// Way::exit), and at nopage2: a graphics mode's picture kept first where
// the device keeps one.
void leave(Way way);

// Whether a mode switch was asked for since start-up (or since the
// process began, when start-up never ran).
bool mode_was_set();

// The display's share of intr99, intr90 (and the default palette's load),
// intr98 and intr102, on the descriptor the run-state record names: the
// device's requests on the direct path, the presenter's on an emulated
// screen. Each returns 0 or -1 with errno set.
int show_page(int fd, const PanRecord& record);
int set_colours(int fd, const fb_cmap& cmap);
int wait_retrace(int fd);
int blank(int fd, int how);

// At shutdown, after the terminal is restored: what the user must be told
// about the framebuffer (a device that could not be used, the stand-in
// drawn on instead, a picture that could not be shown), on standard error.
void report();

// Whether the screen is emulated, and whether its picture is on the display.
bool screen_emulated();
bool picture_shown();

// Everything closed and forgotten, nothing given back: as before start-up
// (tests between cases).
void close();

}  // namespace fbrt::display
