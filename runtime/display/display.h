// The display behind the application's screen. A mode the device grants
// exactly is drawn straight into its memory (the direct path); any other is
// emulated: the screen is memory of exactly the geometry asked for, at the
// window's framebuffer place, and the presenter shows its page on the
// device in the device's own format and size. The device's geometry found
// at start-up is what it holds again at the end, whatever ran.
#pragma once

#include <fbrt/memory.h>
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>

#include "platform/framebuffer.h"

namespace fbrt {

// Start-up, before anything else here: no display taken, no screen.
void reset_display();

// Why a screen that the library emulated could not be shown ("" when it
// could), for the message at shutdown.
char* display_problem();

// Start-up on an fbdev device (or virtual framebuffer): its geometry, put
// back exactly at shutdown and in the fatal-signal path.
void keep_boot_geometry(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);

// Start-up on a DRM/KMS device: the start-up screen is emulated at the size
// of the mode its CRTC runs, 32 bits a pixel, one page, shown only once a
// graphics mode is set. Fills the screen fields; false (reason in `why`)
// when the device cannot be used.
bool start_on_drm(const fbdev::Location& where, char* why, std::size_t why_bytes);

// Whether a screen the device does not grant can be emulated: the device
// is a DRM one, or an fbdev one whose pixels the presenter can convert to.
bool can_emulate();

// Whether the screen is emulated, and whether its picture is on the display.
bool screen_emulated();
bool picture_shown();

// Makes the application's screen an emulated one of `pages` pages of width x
// height at depth class `depth`, and fills the screen fields for it. With
// Show::picture the presenter shows it (the console in graphics mode); with
// Show::console the display stays the console's. Returns the screen's
// address, or 0 when its memory cannot be had.
enum class Show { picture, console };
Addr emulate_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                    std::uint32_t pages, Show show);

// Gives the display back to the console: the last picture presented first,
// then the device's own geometry, its CRTC, the console in text mode.
void display_to_console();

// The device back at its start-up geometry, where something changed it.
void restore_boot_geometry();

// The emulated screen's share of intr99, intr98, intr90 and intr102.
std::int32_t show_emulated_page(std::uint32_t first_row);
std::int32_t wait_presented();
void set_emulated_palette(std::uint32_t first, std::uint32_t count, const std::uint16_t* red,
                          const std::uint16_t* green, const std::uint16_t* blue);
std::int32_t blank_display(int how);

// The DRM device's descriptor, -1 without one.
int display_handle();

// Once at start-up: the stop, continue and fatal-signal steps of the display.
void install_display_signals();

}  // namespace fbrt
