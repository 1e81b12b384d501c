// Reading what a framebuffer shows, for fbshot and fbview: the visible page
// at the pan offset, with the geometry and colour map needed to turn it into
// colours. It links nothing of the library but the header reader and the
// search for the framebuffer, so neither tool reserves an application window.
// And the last picture a virtual framebuffer showed before a program gave
// the display back to the console, which the library keeps beside it.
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

// The last picture of a virtual framebuffer file PATH is kept in PATH.last:
// a virtual framebuffer file itself, of one page and no more memory than
// that page, so that every reader takes it as it takes PATH. It is written
// when a program gives the display back to the console (mode 3, or the end
// in a graphics mode) and cleared when a program on PATH sets a graphics
// mode again. False when the name does not fit a Location.
bool last_picture_location(const Location& of, Location& last);

// Whether `last` holds a kept picture now: a regular file (of this user in
// a folder other users may write into, or where the place is per-user) of a
// whole header and one page at offset 0, no more, which tells it from a
// device (two pages of memory at least) and from somebody's data that
// happens to bear the name.
bool holds_last_picture(const Location& last);

// Writes the page `where` shows as its last picture. The file is rewritten
// in place, its header last, so that a reader finds a whole picture or none
// (never half of one); a file of that name that is no kept picture is left
// as it is. On failure returns false and says why in `error`.
bool keep_last_picture(const Location& where, std::string& error);

// Clears the last picture kept beside `where`: its file stays, with no
// picture in it, for the next one to be written into.
void forget_last_picture(const Location& where);

}  // namespace fbrt::fbdev
