// Reading what a framebuffer shows, for fbshot and fbview: the visible page
// at the pan offset, with the geometry and colour map needed to turn it into
// colours. It links nothing of the library but the header reader and the
// search for the framebuffer, so neither tool reserves an application window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

namespace fbrt::fbdev {

struct Snapshot {
  fb_var_screeninfo var{};
  std::uint32_t line_length = 0;
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
  // var.yres rows of var.xres pixels, bits_per_pixel / 8 bytes each, from
  // the pan offset.
  std::vector<std::uint8_t> pixels;
};

// Opens the framebuffer read-only (a virtual one is never created) and reads
// it. What the path is decides how it is read: a regular file as a virtual
// framebuffer, a framebuffer device through the kernel; anything else is
// refused. The geometry must fit the memory there is (the file's size, the
// device's memory), so a header that lies cannot make it read or allocate
// more. On failure returns false and says why in `error`.
bool take_snapshot(const Location& where, Snapshot& shot, std::string& error);

// The snapshot's pixels as 8-bit red, green and blue, three bytes a pixel,
// row after row: through the colour map at 8 bits per pixel, else each
// component of the reported bit fields widened to 8 bits by repeating its
// top bits below it (31 of 5 bits becomes 255). `rgb` is resized to fit.
void to_rgb(const Snapshot& shot, std::vector<std::uint8_t>& rgb);

}  // namespace fbrt::fbdev
