// Setting a video mode by number or by geometry, the screen record, the
// retrace wait and the display pages.
#include "graphics/modes.h"

#include <fbrt/intrinsics.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/dseg.h"
#include "core/window.h"
#include "devices/cursor.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "display/display.h"
#include "graphics/attribute.h"
#include "graphics/depth.h"
#include "graphics/framebuffer.h"
#include "graphics/handles.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "platform/framebuffer.h"
#include "platform/pixel_format.h"
#include "system/mouse.h"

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

struct Screen {
  Addr fb = 0;
  std::size_t bytes = 0;
};

// What the drawing operations assume of the device's memory: rows of
// exactly the width, both pages, and the pixel layout of the depth class
// (a palette at 8 bits, 5:6:5 at 16, 0xRRGGBB in 32 bits).
bool exact_var(const fb_var_screeninfo& v, std::uint32_t bits) {
  return v.xres == dseg.scrwidth && v.yres == dseg.scrheight && v.xres_virtual == dseg.scrwidth &&
         v.yres_virtual >= dseg.scrheight2 && v.bits_per_pixel == bits &&
         same_format(format_of(v), drawn_format(bits));
}

bool exact_fix(const fb_fix_screeninfo& f, std::uint32_t bits) {
  const bool visual = bits == 8
                          ? f.visual == FB_VISUAL_PSEUDOCOLOR
                          : f.visual == FB_VISUAL_TRUECOLOR || f.visual == FB_VISUAL_DIRECTCOLOR;
  return visual && f.line_length == std::uint64_t{dseg.scrwidth} * (bits / 8);
}

// Both pages must be ones the display can show. The fbdev emulation
// "accepts" a smaller size inside its buffer but still scans out the whole
// monitor's mode from the top, and refuses to pan anywhere else. The
// offsets end as the device reported them: a switch does not pan.
bool pans(int fd, const fb_var_screeninfo& v) {
  fb_var_screeninfo page = v;
  page.yoffset = v.yoffset == 0 ? v.yres : 0;
  if (fbdev::ops().pan(fd, page) != 0) return false;
  page.yoffset = v.yoffset;
  return fbdev::ops().pan(fd, page) == 0;
}

enum class Grant { exact, emulated, refused };

// Asks the device with FB_ACTIVATE_TEST, which changes nothing, whether it
// grants the geometry exactly; only then is it set for real and checked
// again (the line length is known only after). Anything less is emulated,
// where the device can show an emulated screen. device_var() is left
// holding the request.
Grant ask_device(int fd, std::uint32_t bits) {
  const fbdev::Ops& ops = fbdev::ops();
  fb_var_screeninfo& v = device_var();
  ops.get_var(fd, v);
  v.xres = v.xres_virtual = dseg.scrwidth;
  v.yres = dseg.scrheight;
  v.yres_virtual = dseg.scrheight2;
  v.bits_per_pixel = bits;
  fb_var_screeninfo test = v;
  test.activate = (v.activate & ~FB_ACTIVATE_MASK) | FB_ACTIVATE_TEST;
  if (ops.put_var(fd, test) == 0 && exact_var(test, bits)) {
    display_to_console();
    fb_var_screeninfo set = v;
    fb_var_screeninfo now{};
    if (ops.put_var(fd, set) == 0 && ops.get_var(fd, now) == 0 && exact_var(now, bits) &&
        ops.get_fix(fd, device_fix()) == 0 && exact_fix(device_fix(), bits) && pans(fd, now)) {
      v = now;
      return Grant::exact;
    }
    // Granted when asked, not when set: the device goes back to its own.
    restore_boot_geometry();
  }
  return can_emulate() ? Grant::emulated : Grant::refused;
}

// Steps 10 to 12 of a mode switch on the device: its memory for two pages
// of the geometry in device_var().
Screen map_device(int fd) {
  const fbdev::Ops& ops = fbdev::ops();
  const fb_var_screeninfo& v = device_var();
  fb_fix_screeninfo& f = device_fix();
  if (ops.get_fix(fd, f) != 0) message("Error reading fixed information.");
  const std::uint64_t bytes = std::uint64_t{v.xres} * v.yres * 2 * (v.bits_per_pixel / 8);
  const Addr fb =
      bytes > SIZE_MAX ? 0 : ops.map(fd, static_cast<std::size_t>(bytes), window::map_shared);
  if (fb == 0) message("Failed to mmap.");
  dseg.bytesPerLine = f.line_length;
  return {fb, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX))};
}

Screen emulated(std::uint32_t cls, Show show) {
  if (show == Show::console) display_to_console();
  const Addr fb = emulate_screen(dseg.scrwidth, dseg.scrheight, cls, 2, show);
  const std::uint32_t bpp = bytes_per_pixel(cls);
  dseg.bytesPerLine = dseg.scrwidth * bpp;
  if (fb == 0) {
    message("Failed to mmap.");
    return {};
  }
  return {fb, std::size_t{dseg.scrwidth} * dseg.scrheight * 2 * bpp};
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

void set_geometry(std::int32_t width, std::int32_t height, std::int32_t depth, Show show) {
  before_display_change(show);
  std::uint32_t cls = static_cast<std::uint32_t>(depth) & 56u;
  if (cls > 32) cls = 32;
  dseg.scrdepth = cls;
  dseg.scrheight = static_cast<u32>(height);
  dseg.scrheight2 = 2 * static_cast<u32>(height);
  dseg.scrwidth = static_cast<u32>(width);
  openo6();
  hide_cursor();
  dseg.mouseptron = 0;
  note_mode_set();

  const std::uint32_t bits = 8 * depth_class(cls).row_bytes;
  dseg.xres = dseg.xvres = dseg.scrwidth;
  dseg.yres = dseg.yvres = dseg.scrheight;
  dseg.pixbits = bits;
  dseg.xoff = dseg.yoff = dseg.grays = 0;

  Screen screen;
  const bool drm = fbdev::selected().kind == fbdev::Kind::drm_device;
  const int fd = drm ? display_handle() : fbdev::open_selected();
  if (!drm) adopt_handle(fd);
  dseg.fbfd = dseg.palfbfd = fd;
  switch (drm ? Grant::emulated : ask_device(fd, bits)) {
    case Grant::exact:
      screen = map_device(fd);
      break;
    case Grant::emulated:
      screen = emulated(cls, show);
      break;
    case Grant::refused:
      display_to_console();
      if (fbdev::ops().put_var(fd, device_var()) != 0)
        message("Error setting variable information.");
      screen = map_device(fd);
      break;
  }
  // A failed mapping is replaced by scratch memory, and a drawable area
  // larger than the mapping is cut to it, so drawing never leaves the memory.
  place_screen(screen.fb, screen.bytes);

  clear_page0();
  open_mouse();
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
  set_geometry(width, height, depth, row.mode == 3 ? Show::console : Show::picture);
  if (static_cast<std::uint32_t>(mode) < 4) return show_cursor();
  return mode;
}

void intr84(std::int32_t width, std::int32_t height, std::int32_t depth) {
  fbrt::set_geometry(width, height, depth, fbrt::Show::picture);
}

fbrt::Addr intr97() { return fbrt::addr(&fbrt::dseg.scrwidth); }

std::int32_t intr98() {
  using namespace fbrt;
  if (screen_emulated()) return wait_presented();
  return fbdev::ops().wait_vsync(dseg.fbfd);
}

std::int32_t intr99(std::int32_t page) {
  using namespace fbrt;
  dseg.yoff = (static_cast<u32>(page) & 1u) * dseg.yres;
  if (screen_emulated()) return show_emulated_page(dseg.yoff);
  // The request takes a whole fb_var_screeninfo: the pan record in front of
  // the rest of the latest device information.
  fb_var_screeninfo v = device_var();
  v.xres = dseg.xres;
  v.yres = dseg.yres;
  v.xres_virtual = dseg.xvres;
  v.yres_virtual = dseg.yvres;
  v.xoffset = dseg.xoff;
  v.yoffset = dseg.yoff;
  v.bits_per_pixel = dseg.pixbits;
  v.grayscale = dseg.grays;
  return fbrt::fbdev::ops().pan(dseg.fbfd, v);
}

}  // extern "C"
