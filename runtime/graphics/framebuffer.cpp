// The framebuffer at start-up and exit: finding and mapping the device,
// falling back to a virtual framebuffer, and giving the display back to the
// console at its start-up geometry.
#include "graphics/framebuffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dseg.h"
#include "core/host_state.h"
#include "core/signals.h"
#include "core/window.h"
#include "display/display.h"
#include "graphics/depth.h"
#include "graphics/handles.h"
#include "graphics/screen.h"
#include "platform/descriptors.h"
#include "platform/framebuffer.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"

namespace fbrt {

namespace {

std::size_t mapped = 0;
int owned_handle = -1;

// Whether a graphics mode is on the display, whose picture is kept beside a
// virtual framebuffer when the display goes back to the console, and what
// became of the keeping.
bool graphics_shown = false;
// The screen went to the per-user file because there is no device, which
// the end then says.
bool on_per_user_file = false;
enum class Kept { nothing, kept, failed };
Kept last_picture = Kept::nothing;
char keep_failure[200] = {};

// The most scratch memory a screen that no device shows is given: both
// pages of the largest mode of the table at 4 bytes a pixel. Drawing,
// scrolling and clearing walk at most the drawable rows, so no operation
// costs more than on that screen, whatever geometry was refused.
constexpr std::size_t kScratchLimit = std::size_t{1280} * 1024 * 4 * 2;

// Why a virtual framebuffer file was refused, from what its open found; the
// file is looked at again only to name what is there.
void say_why_virtual_refused(const fbdev::Location& where, int err, char* why,
                             std::size_t why_bytes) {
  struct stat st {};
  const bool found = lstat(where.path, &st) == 0;
  switch (err) {
    case fbdev::kNoDevice:
      std::snprintf(why, why_bytes,
                    "is a file that holds no virtual framebuffer (it was left as it is)");
      return;
    case fbdev::kCutShort:
      std::snprintf(
          why, why_bytes,
          "is a virtual framebuffer file of %lld bytes, shorter than the %llu its header gives "
          "(it was left as it is)",
          found ? static_cast<long long>(st.st_size) : 0LL,
          static_cast<unsigned long long>(fbdev::kVirtualHeaderBytes) + fbdev::kVirtualMemoryBytes);
      return;
    case fbdev::kNotAFile:
      std::snprintf(why, why_bytes, "is not a regular file (it was left as it is)");
      return;
    case fbdev::kNotOwner:
      std::snprintf(why, why_bytes, "belongs to user %u, not to this user (it was left as it is)",
                    found ? static_cast<unsigned>(st.st_uid) : 0u);
      return;
    case fbdev::kLocked:
      std::snprintf(
          why, why_bytes,
          "is kept locked by another process before it holds a virtual framebuffer (it was "
          "left as it is)");
      return;
    case ENAMETOOLONG:
      std::snprintf(why, why_bytes, "is a path longer than %zu characters, which was not used",
                    sizeof where.path - 1);
      return;
    case ELOOP:
      if (where.owner_only && found && S_ISLNK(st.st_mode)) {
        std::snprintf(why, why_bytes,
                      "is a symbolic link, which is not followed there (it was left as it is)");
        return;
      }
      break;
    default:
      break;
  }
  std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(err));
}

bool start_on(const fbdev::Location& where, char* why, std::size_t why_bytes) {
  fbdev::select(where);
  if (where.kind == fbdev::Kind::drm_device) return start_on_drm(where, why, why_bytes);
  const fbdev::Ops& ops = fbdev::ops();
  const int fd = fbdev::open_selected();
  if (fd < 0) {
    const int err = errno;
    if (where.kind == fbdev::Kind::virtual_file) {
      say_why_virtual_refused(where, err, why, why_bytes);
    } else {
      std::snprintf(why, why_bytes, "could not be opened (%s%s)", std::strerror(err),
                    err == EACCES || err == EPERM ? "; is the user in the video group?" : "");
    }
    return false;
  }
  fb_var_screeninfo& v = device_var();
  fb_fix_screeninfo& f = device_fix();
  if (ops.get_var(fd, v) != 0 || ops.get_fix(fd, f) != 0) {
    std::snprintf(why, why_bytes, "is not a framebuffer (%s)", std::strerror(errno));
    descriptors::close(fd);
    return false;
  }
  // What the device's geometry claims, or more where drawing stores wider
  // pixels (two bytes from 9 to 15 bits) and the device's memory holds them.
  const std::uint64_t claimed = std::uint64_t{v.xres} * v.yres * (v.bits_per_pixel / 8);
  const std::uint64_t bytes = std::max(
      claimed,
      std::min<std::uint64_t>(drawable_bytes(v.xres, v.yres, v.bits_per_pixel), f.smem_len));
  if (bytes == 0) {
    std::snprintf(why, why_bytes,
                  "reports %ux%u at %u bits per pixel, which holds no pixels to map", v.xres,
                  v.yres, v.bits_per_pixel);
    descriptors::close(fd);
    return false;
  }
  // A screen larger than the host's address space (a 32-bit host) is refused
  // for the same reason a driver refuses more than its memory.
  errno = bytes > SIZE_MAX ? EINVAL : 0;
  const Addr fb =
      bytes > SIZE_MAX ? 0 : ops.map(fd, static_cast<std::size_t>(bytes), window::map_shared);
  if (fb == 0) {
    std::snprintf(why, why_bytes, "could not be mapped for %ux%u at %u bits per pixel (%s)", v.xres,
                  v.yres, v.bits_per_pixel,
                  errno != 0 ? std::strerror(errno) : "the mapping was refused");
    descriptors::close(fd);
    return false;
  }
  adopt_handle(fd);
  keep_boot_geometry(v, f);
  dseg.fbfd = fd;
  dseg.bytesPerLine = f.line_length;
  dseg.scrwidth = dseg.scrwidth0 = v.xres;
  dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = v.yres;
  dseg.scrdepth = dseg.scrdepth0 = v.bits_per_pixel;
  if (dseg.bytesPerLine == 0) dseg.bytesPerLine = dseg.scrwidth * 2;
  place_screen(fb, static_cast<std::size_t>(bytes));
  return true;
}

}  // namespace

fb_var_screeninfo& device_var() {
  static fb_var_screeninfo vinfo{};
  return vinfo;
}

fb_fix_screeninfo& device_fix() {
  static fb_fix_screeninfo finfo{};
  return finfo;
}

void adopt_handle(int fd) {
  if (owned_handle >= 0 && owned_handle != fd) descriptors::close(owned_handle);
  owned_handle = fd;
}

std::size_t screen_bytes() { return mapped; }

void place_screen(Addr framebuf, std::size_t bytes) {
  const std::uint32_t bpp = new_screen().widest_bytes;
  if (framebuf == 0) {
    const std::uint64_t drawable = std::uint64_t{dseg.scrwidth} * dseg.scrheight2 * bpp;
    bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(bytes, drawable), kScratchLimit));
    framebuf = fbdev::map_scratch(bytes, window::map_shared);
    if (framebuf == 0) bytes = 0;
  }
  dseg.framebuf = framebuf;
  mapped = bytes;
  const std::uint64_t row = std::uint64_t{dseg.scrwidth} * bpp;
  const std::uint64_t rows = row == 0 ? 0 : bytes / row;
  if (dseg.scrheight2 > rows) dseg.scrheight2 = static_cast<u32>(rows);
}

void setfbp() {
  static bool cleanup_registered = false;
  if (!cleanup_registered) {
    install_display_signals();
    on_fatal_signal(fbdev::report_cut_virtual);
    cleanup_registered = true;
  }
  reset_display();
  graphics_shown = on_per_user_file = false;
  last_picture = Kept::nothing;
  host.framebuffer_problem[0] = host.stood_in[0] = 0;
  host.mode_set = false;
  const fbdev::Location where = fbdev::locate();
  char why[256] = {};
  if (start_on(where, why, sizeof why)) {
    on_per_user_file = where.owner_only;
    return;
  }
  const fbdev::Location fallback = fbdev::default_virtual_location();
  if (std::strcmp(where.path, fallback.path) != 0 &&
      start_on(fallback, host.framebuffer_problem, 0)) {
    std::snprintf(host.framebuffer_problem, sizeof host.framebuffer_problem,
                  "The framebuffer %s %s; the screen was drawn into the virtual framebuffer %s "
                  "instead.\n",
                  where.path, why, fallback.path);
    return;
  }
  // Nothing can be mapped: the run goes on, drawing into memory nobody sees.
  std::snprintf(host.framebuffer_problem, sizeof host.framebuffer_problem,
                "The framebuffer %s %s; nothing was shown.\n", where.path, why);
  place_screen(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                      drawable_bytes(dseg.scrwidth, dseg.scrheight, dseg.scrdepth), SIZE_MAX)));
}

void before_display_change(Show next) {
  const fbdev::Location& where = fbdev::selected();
  if (where.kind != fbdev::Kind::virtual_file) return;
  if (next == Show::picture) {
    if (!graphics_shown) fbdev::forget_last_picture(where);
    graphics_shown = true;
    return;
  }
  if (!graphics_shown) return;
  graphics_shown = false;
  // An emulated screen is in the file as the presenter showed it last.
  if (screen_emulated() && picture_shown()) wait_presented();
  std::string error;
  last_picture = fbdev::keep_last_picture(where, error) ? Kept::kept : Kept::failed;
  std::snprintf(keep_failure, sizeof keep_failure, "%s", error.c_str());
}

// The console as it was at start-up, whatever path the screen took: the
// last picture presented (and kept), the display given back, the device's
// geometry.
void nopage2() {
  before_display_change(Show::console);
  display_to_console();
}

void note_mode_set() { host.mode_set = true; }

// The stand-in's line at the end: where the screen was drawn, and how to see
// what a program showed there, now that the end has given the display back
// to the console.
void say_where_drawn() {
  const char* path = fbdev::selected().path;
  char* s = host.stood_in;
  const std::size_t size = sizeof host.stood_in;
  int n = std::snprintf(s, size,
                        "There is no framebuffer device; the screen was drawn into the virtual "
                        "framebuffer %s. ",
                        path);
  if (n < 0 || static_cast<std::size_t>(n) >= size) return;
  s += n;
  const std::size_t left = size - static_cast<std::size_t>(n);
  if (last_picture == Kept::kept)
    n = std::snprintf(s, left,
                      "Its last picture is kept beside it: fbshot --last %s OUT.png writes it, "
                      "and fbview %s shows it, as it shows a program while it draws.\n",
                      path, path);
  else
    n = std::snprintf(s, left,
                      "The end gave the display back to the console, and the picture went with "
                      "it%s%s%s: fbview %s, or fbshot %s OUT.png, while a program runs shows "
                      "it.\n",
                      last_picture == Kept::failed ? " (it could not be kept: " : "",
                      last_picture == Kept::failed ? keep_failure : "",
                      last_picture == Kept::failed ? ")" : "", path, path);
  if (n < 0 || static_cast<std::size_t>(n) >= left) std::snprintf(s, left, "\n");
}

void report_framebuffer() {
  if (host.mode_set && on_per_user_file) say_where_drawn();
  char* said[] = {host.framebuffer_problem, display_problem(),
                  host.mode_set ? host.stood_in : nullptr};
  for (char* s : said) {
    if (!s || s[0] == 0) continue;
    std::fputs(s, stderr);
    s[0] = 0;
  }
  std::fflush(stderr);
  host.mode_set = false;
}

}  // namespace fbrt
