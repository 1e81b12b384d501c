// Reading what a framebuffer shows, for fbshot: the visible page at the pan
// offset, with the geometry and colour map needed to turn it into colours.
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
// it. On failure returns false and says why in `error`.
bool take_snapshot(const Location& where, Snapshot& shot, std::string& error);

}  // namespace fbrt::fbdev
