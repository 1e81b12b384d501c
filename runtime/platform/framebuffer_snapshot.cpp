#include "platform/framebuffer_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool take_snapshot(const Location& where, Snapshot& shot, std::string& error) {
  const Ops& ops = where.kind == Kind::linux_device ? linux_ops : virtual_ops;
  Fd f;
  f.fd = ::open(where.path, O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) return error = failure("cannot open"), false;
  fb_fix_screeninfo fix{};
  if (ops.get_var(f.fd, shot.var) != 0 || ops.get_fix(f.fd, fix) != 0)
    return error = failure("not a framebuffer"), false;
  shot.line_length = fix.line_length;
  const fb_var_screeninfo& v = shot.var;
  const std::uint32_t bpp = v.bits_per_pixel / 8;
  if (bpp == 0 || v.xres == 0 || v.yres == 0) return error = "no picture: empty geometry", false;
  if (shot.line_length == 0) shot.line_length = v.xres_virtual * bpp;

  for (int i = 0; i < 256; ++i)
    shot.red[i] = shot.green[i] = shot.blue[i] = static_cast<std::uint16_t>(i * 257);
  if (v.bits_per_pixel == 8) {
    fb_cmap cmap{0, 256, shot.red, shot.green, shot.blue, nullptr};
    // Drivers without a readable colour map keep the grey ramp.
    ops.get_cmap(f.fd, cmap);
  }

  const off_t memory = where.kind == Kind::linux_device ? 0 : off_t{kVirtualHeaderBytes};
  const std::size_t row = std::size_t{v.xres} * bpp;
  shot.pixels.assign(row * v.yres, 0);
  for (std::uint32_t y = 0; y < v.yres; ++y) {
    const off_t at = memory + off_t{v.yoffset + y} * shot.line_length + off_t{v.xoffset} * bpp;
    std::size_t done = 0;
    while (done < row) {
      const ssize_t n = pread(f.fd, shot.pixels.data() + y * row + done, row - done,
                              at + static_cast<off_t>(done));
      if (n < 0) return error = failure("cannot read the pixels"), false;
      if (n == 0) return error = "cannot read the pixels: the memory ends early", false;
      done += static_cast<std::size_t>(n);
    }
  }
  return true;
}

}  // namespace fbrt::fbdev
