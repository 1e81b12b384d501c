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
#include "graphics/palette.h"
#include "graphics/screen.h"

namespace fbrt {

namespace {

// VGA BIOS and VESA mode numbers. Text modes and modes of 16 colours or
// fewer are depth class 0; mode 3's geometry is never used (it restores the
// start-up screen).
// clang-format off
constexpr std::array<VideoMode, 40> svtbl = {{
    {0x0, 320, 200, 0},    {0x1, 320, 200, 0},    {0x2, 1280, 720, 16},  {0x3, 1280, 720, 16},
    {0x4, 320, 200, 0},    {0x5, 320, 200, 0},    {0x6, 640, 200, 0},    {0x7, 1280, 720, 0},
    {0xD, 320, 200, 0},    {0xE, 640, 200, 0},    {0xF, 640, 350, 0},    {0x10, 640, 350, 0},
    {0x11, 640, 480, 0},   {0x12, 640, 480, 0},   {0x13, 320, 200, 8},   {0x6A, 800, 600, 0},
    {0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x102, 800, 600, 0},  {0x103, 800, 600, 8},
    {0x104, 1024, 768, 0}, {0x105, 1024, 768, 8}, {0x106, 1280, 1024, 0}, {0x107, 1280, 1024, 8},
    {0x10D, 320, 200, 16}, {0x10E, 320, 200, 16}, {0x10F, 320, 200, 24}, {0x110, 640, 480, 16},
    {0x111, 640, 480, 16}, {0x112, 640, 480, 24}, {0x113, 800, 600, 16}, {0x114, 800, 600, 16},
    {0x115, 800, 600, 24}, {0x116, 1024, 768, 16}, {0x117, 1024, 768, 16}, {0x118, 1024, 768, 24},
    {0x119, 1280, 1024, 16}, {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24}, {-1, 640, 480, 8},
}};
// clang-format on
static_assert(svtbl.back().mode == -1);

void message(const char* m) {
  text(m);
  putcharnow('\n');
}

}  // namespace

const VideoMode& find_mode(std::int32_t mode) {
  for (const VideoMode& row : svtbl)
    if (row.mode == mode || row.mode == -1) return row;
  return svtbl.back();
}

std::int32_t font_height_for(std::int32_t height) {
  return height <= 200 ? 8 : height <= 352 ? 14 : 16;
}

void set_geometry(std::int32_t width, std::int32_t height, std::int32_t depth, display::Show show) {
  std::uint32_t cls = static_cast<std::uint32_t>(depth) & 56u;
  if (cls > 32) cls = 32;
  dseg.scrdepth = cls;
  dseg.scrheight = static_cast<u32>(height);
  dseg.scrheight2 = 2 * static_cast<u32>(height);
  dseg.scrwidth = static_cast<u32>(width);
  openo6();
  hide_cursor();
  dseg.mouseptron = 0;

  const std::uint32_t bytes = depth_class(cls).row_bytes;
  dseg.xres = dseg.xvres = dseg.scrwidth;
  dseg.yres = dseg.yvres = dseg.scrheight;
  dseg.pixbits = 8 * bytes;
  dseg.xoff = dseg.yoff = dseg.grays = 0;

  const display::ModeSet set = display::set_mode(dseg.scrwidth, dseg.scrheight, bytes, show);
  if (set.set_failed) message("Error setting variable information.");
  if (set.fix_failed) message("Error reading fixed information.");
  if (set.screen.fb == 0) message("Failed to mmap.");
  dseg.bytesPerLine = set.screen.line_bytes;
  // A failed mapping is replaced by scratch memory, and a drawable area
  // larger than the mapping is cut to it, so drawing never leaves the memory.
  place_screen(set.screen);

  clear_page0();
  above::screen_placed();
  if (depth_class(cls).palette) {
    load_default_palette(dseg.palfbfd);
    dseg.attrib = 7;
  }
}

}  // namespace fbrt

extern "C" {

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
  dseg.fontheight = dseg.fontheight6 = font_height_for(height);
  // Mode 3 is the text screen: the display stays the console's.
  set_geometry(width, height, depth,
               row.mode == 3 ? display::Show::console : display::Show::picture);
  if (static_cast<std::uint32_t>(mode) < 4) return show_cursor();
  return mode;
}

void intr84(std::int32_t width, std::int32_t height, std::int32_t depth) {
  fbrt::set_geometry(width, height, depth, fbrt::display::Show::picture);
}

fbrt::Addr intr97() { return fbrt::addr(&fbrt::dseg.scrwidth); }

std::int32_t intr98() { return fbrt::display::wait_retrace(fbrt::dseg.fbfd); }

std::int32_t intr99(std::int32_t page) {
  using namespace fbrt;
  dseg.yoff = (static_cast<u32>(page) & 1u) * dseg.yres;
  const display::PanRecord r{dseg.xres, dseg.yres, dseg.xvres,   dseg.yvres,
                             dseg.xoff, dseg.yoff, dseg.pixbits, dseg.grays};
  return display::show_page(dseg.fbfd, r);
}

}  // extern "C"
