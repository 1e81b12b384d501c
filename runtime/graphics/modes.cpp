// Setting a video mode by number or by geometry, the screen record, the
// retrace wait and the display pages.
#include "graphics/modes.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "graphics/depth.h"
#include "graphics/handles.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "platform/framebuffer.h"

namespace fbrt {

namespace {

// VGA BIOS and VESA mode numbers. Text modes and modes of 16 colours or
// fewer are depth class 0; mode 3's geometry is never used (it restores the
// start-up screen).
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

std::int32_t font_height_for(std::int32_t height) { return height <= 200 ? 8 : height <= 352 ? 14 : 16; }

}  // namespace fbrt

extern "C" {

std::int32_t intr45(std::int32_t mode) {
  using namespace fbrt;
  const VideoMode& row = find_mode(mode);
  intr69(7);
  conout(12);
  std::int32_t width = row.width, height = row.height, depth = row.depth;
  if (row.mode == 3) {
    width = static_cast<std::int32_t>(dseg.scrwidth0);
    height = static_cast<std::int32_t>(dseg.scrheight0);
    depth = static_cast<std::int32_t>(dseg.scrdepth0);
  }
  dseg.fontheight = dseg.fontheight6 = font_height_for(height);
  intr84(width, height, depth);
  if (static_cast<std::uint32_t>(mode) < 4) return intr88(1);
  return mode;
}

void intr84(std::int32_t width, std::int32_t height, std::int32_t depth) {
  using namespace fbrt;
  std::uint32_t cls = static_cast<std::uint32_t>(depth) & 56u;
  if (cls > 32) cls = 32;
  dseg.scrdepth = cls;
  dseg.scrheight = static_cast<u32>(height);
  dseg.scrheight2 = 2 * static_cast<u32>(height);
  dseg.scrwidth = static_cast<u32>(width);
  openo6();
  intr88(0);
  dseg.mouseptron = 0;

  const fbdev::Ops& ops = fbdev::ops();
  const int fd = fbdev::open_selected();
  adopt_handle(fd);
  dseg.fbfd = dseg.palfbfd = fd;
  fb_var_screeninfo& v = device_var();
  ops.get_var(fd, v);
  const std::uint32_t bits = 8 * depth_class(cls).row_bytes;
  v.xres = v.xres_virtual = dseg.scrwidth;
  v.yres = dseg.scrheight;
  v.yres_virtual = dseg.scrheight2;
  v.bits_per_pixel = bits;
  if (ops.put_var(fd, v) != 0) message("Error setting variable information.");

  dseg.xres = dseg.xvres = dseg.scrwidth;
  dseg.yres = dseg.yvres = dseg.scrheight;
  dseg.pixbits = bits;
  dseg.xoff = dseg.yoff = dseg.grays = 0;

  fb_fix_screeninfo& f = device_fix();
  if (ops.get_fix(fd, f) != 0) message("Error reading fixed information.");
  const std::uint64_t bytes = std::uint64_t{v.xres} * v.yres * 2 * (v.bits_per_pixel / 8);
  const Addr fb = bytes > SIZE_MAX ? 0 : ops.map(fd, static_cast<std::size_t>(bytes));
  if (fb == 0) message("Failed to mmap.");
  dseg.bytesPerLine = f.line_length;
  // A failed mapping is replaced by scratch memory, and a drawable area
  // larger than the mapping is cut to it, so drawing never leaves the memory.
  place_screen(fb, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)));

  intr40();
  intr85();
  if (depth_class(cls).palette) {
    load_default_palette(dseg.palfbfd);
    dseg.attrib = 7;
  }
}

fbrt::Addr intr97() { return fbrt::addr(&fbrt::dseg.scrwidth); }

std::int32_t intr98() { return fbrt::fbdev::ops().wait_vsync(fbrt::dseg.fbfd); }

std::int32_t intr99(std::int32_t page) {
  using namespace fbrt;
  dseg.yoff = (static_cast<u32>(page) & 1u) * dseg.yres;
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
