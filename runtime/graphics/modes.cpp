// Setting a video mode by number or by geometry, the screen record, the
// retrace wait and the display pages.
#include "graphics/modes.h"

#include <fbrt/intrinsics.h>

#include <array>
#include <cstdint>

#include "core/above.h"
#include "core/dseg.h"
#include "core/window.h"
#include "devices/cursor.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "display/display.h"
#include "graphics/attribute.h"
#include "graphics/depth.h"
#include "graphics/font_height.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/textdev.h"

namespace fbrt {

namespace {

// VGA BIOS and VESA mode numbers. Text modes and modes of 16 colours or
// fewer are depth class 0; mode 3's geometry is never used (it restores the
// start-up screen).
// clang-format off
constexpr std::array<VideoMode, 40> svtbl = {{
    {mode::text_40x25_grey, 320, 200, depth::text16},
    {mode::text_40x25, 320, 200, depth::text16},
    {mode::text_80x25_grey, 1280, 720, depth::rgb565},
    {mode::text, 1280, 720, depth::rgb565},
    {mode::cga_320x200x2, 320, 200, depth::text16},
    {mode::cga_320x200x2_grey, 320, 200, depth::text16},
    {mode::cga_640x200x1, 640, 200, depth::text16},
    {mode::text_80x25_mono, 1280, 720, depth::text16},
    {mode::ega_320x200x4, 320, 200, depth::text16},
    {mode::ega_640x200x4, 640, 200, depth::text16},
    {mode::ega_640x350x1, 640, 350, depth::text16},
    {mode::ega_640x350x4, 640, 350, depth::text16},
    {mode::vga_640x480x1, 640, 480, depth::text16},
    {mode::vga_640x480x4, 640, 480, depth::text16},
    {mode::vga_320x200x8, 320, 200, depth::indexed},
    {mode::svga_800x600x4, 800, 600, depth::text16},
    {mode::vesa_640x400x8, 640, 400, depth::indexed},
    {mode::vesa_640x480x8, 640, 480, depth::indexed},
    {mode::vesa_800x600x4, 800, 600, depth::text16},
    {mode::vesa_800x600x8, 800, 600, depth::indexed},
    {mode::vesa_1024x768x4, 1024, 768, depth::text16},
    {mode::vesa_1024x768x8, 1024, 768, depth::indexed},
    {mode::vesa_1280x1024x4, 1280, 1024, depth::text16},
    {mode::vesa_1280x1024x8, 1280, 1024, depth::indexed},
    {mode::vesa_320x200x15, 320, 200, depth::rgb565},
    {mode::vesa_320x200x16, 320, 200, depth::rgb565},
    {mode::vesa_320x200x24, 320, 200, depth::rgb888},
    {mode::vesa_640x480x15, 640, 480, depth::rgb565},
    {mode::vesa_640x480x16, 640, 480, depth::rgb565},
    {mode::vesa_640x480x24, 640, 480, depth::rgb888},
    {mode::vesa_800x600x15, 800, 600, depth::rgb565},
    {mode::vesa_800x600x16, 800, 600, depth::rgb565},
    {mode::vesa_800x600x24, 800, 600, depth::rgb888},
    {mode::vesa_1024x768x15, 1024, 768, depth::rgb565},
    {mode::vesa_1024x768x16, 1024, 768, depth::rgb565},
    {mode::vesa_1024x768x24, 1024, 768, depth::rgb888},
    {mode::vesa_1280x1024x15, 1280, 1024, depth::rgb565},
    {mode::vesa_1280x1024x16, 1280, 1024, depth::rgb565},
    {mode::vesa_1280x1024x24, 1280, 1024, depth::rgb888},
    {mode::fallback, 640, 480, depth::indexed},
}};
// clang-format on
static_assert(svtbl.back().mode == -1);

// Writes the line through the library's own text output, with the newline sent separately after
// it.
void message(const char* m) {
  text(m);
  putcharnow('\n');
}

}  // namespace

// Scans the table from the top and takes the first match. The last row has mode -1, which the test
// in the loop accepts for any number, so the scan ends there at the latest. The reference points
// into the constant table and stays valid.
const VideoMode& find_mode(std::int32_t mode) {
  for (const VideoMode& row : svtbl)
    if (row.mode == mode || row.mode == -1) return row;
  return svtbl.back();
}

// Stores the geometry in the screen record, asks the display for it, then places and clears the
// screen memory. A failure reported by the display does not end the call early: it gives a message
// and the remaining steps still run.
void set_geometry(std::int32_t width, std::int32_t height, std::int32_t depth, display::Show show) {
  // Keeps only bits 3 to 5, which gives a multiple of 8 from 0 to 56, and the next line caps it at
  // 32. So 30 becomes 24, 48 becomes 32, and 15 becomes 8, not 16.
  std::uint32_t cls = static_cast<std::uint32_t>(depth) & 56u;
  if (cls > 32) cls = 32;
  dseg.scrdepth = cls;
  dseg.scrheight = static_cast<u32>(height);
  // Drawing is clipped against this doubled height, so both display pages can be drawn on: at
  // height 480, rows 480 to 959 belong to page 1.
  dseg.scrheight2 = 2 * static_cast<u32>(height);
  dseg.scrwidth = static_cast<u32>(width);
  openo6();
  hide_cursor();
  dseg.mouseptron = 0;

  const std::uint32_t bytes = depth_class(cls).row_bytes;
  dseg.xres = dseg.xvres = dseg.scrwidth;
  dseg.yres = dseg.yvres = dseg.scrheight;
  // The size comes from the depth class's bytes per pixel, not from the depth argument.
  dseg.pixbits = 8 * bytes;
  dseg.xoff = dseg.yoff = dseg.grays = 0;

  const display::ModeSet set = display::set_mode(dseg.scrwidth, dseg.scrheight, bytes, show);
  // Both fields take the new handle before the palette is loaded through palfbfd below; the
  // retrace wait and page switch use fbfd.
  dseg.fbfd = dseg.palfbfd = set.handle;
  if (set.set_failed) message("Error setting variable information.");
  if (set.fix_failed) message("Error reading fixed information.");
  if (set.screen.fb == 0) message("Failed to mmap.");
  dseg.bytesPerLine = set.screen.line_bytes;
  // A failed mapping is replaced by scratch memory, and a drawable area
  // larger than the mapping is cut to it, so drawing never leaves the memory.
  place_screen(set.screen);

  // The clearing has to come after place_screen, which settles the memory that is drawn on.
  clear_page0();
  above::screen_placed();
  if (depth_class(cls).palette) {
    load_default_palette(dseg.palfbfd);
    dseg.attrib = 7;
  }
}

}  // namespace fbrt

extern "C" {

// Returns the number asked for, even when the fallback row was used, except for modes 0 to 3,
// which return the result of show_cursor.
std::int32_t intr45(std::int32_t mode) {
  using namespace fbrt;
  const VideoMode& row = find_mode(mode);
  set_attribute(7);
  conout(12);
  std::int32_t width = row.width, height = row.height, depth = row.depth;
  if (row.mode == 3) {
    width = static_cast<std::int32_t>(dseg.scrwidth0);
    height = static_cast<std::int32_t>(dseg.scrheight0);
    depth = static_cast<std::int32_t>(dseg.scrdepth0);
  }
  // Uses the height after the mode 3 replacement, so the font fits the start-up screen rather than
  // the table's 720 rows.
  dseg.fontheight = dseg.fontheight6 = font_height_for(static_cast<u32>(height));
  // Mode 3 is the text screen: the display stays the console's.
  set_geometry(width, height, depth,
               row.mode == 3 ? display::Show::console : display::Show::picture);
  // The unsigned comparison keeps negative numbers out: -1 becomes a very large value and is
  // returned as it is.
  if (static_cast<std::uint32_t>(mode) < 4) return show_cursor();
  return mode;
}

// Unlike intr45, leaves the font height as it was and does not send character 12 first.
void intr84(std::int32_t width, std::int32_t height, std::int32_t depth) {
  fbrt::set_geometry(width, height, depth, fbrt::display::Show::picture);
}

// Gives the address of the record's first field; point drawing finds the depth, pen and frame
// address at fixed distances from it, so the field layout matters to callers.
fbrt::Addr intr97() { return fbrt::addr(&fbrt::dseg.scrwidth); }

std::int32_t intr98() { return fbrt::display::wait_retrace(fbrt::dseg.fbfd); }

// Shows page 0 or 1 and returns the display's result.
std::int32_t intr99(std::int32_t page) {
  using namespace fbrt;
  // Only the lowest bit of the page counts, so page 2 shows page 0 again. With yres 480, page 1
  // starts at row 480. The offset is stored before the record below copies it.
  dseg.yoff = (static_cast<u32>(page) & 1u) * dseg.yres;
  const display::PanRecord r{dseg.xres, dseg.yres, dseg.xvres,   dseg.yvres,
                             dseg.xoff, dseg.yoff, dseg.pixbits, dseg.grays};
  return display::show_page(dseg.fbfd, r);
}

}  // extern "C"
