// The framebuffer driven by the kernel: fbdev ioctls and a shared mapping of
// the device's video memory.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/framebuffer.h"

namespace fbrt::fbdev {

namespace {

int open_device(const Location& where) { return ::open(where.path, O_RDWR | O_CLOEXEC); }

int get_var(int fd, fb_var_screeninfo& var) { return ioctl(fd, FBIOGET_VSCREENINFO, &var); }
int put_var(int fd, fb_var_screeninfo& var) { return ioctl(fd, FBIOPUT_VSCREENINFO, &var); }
int get_fix(int fd, fb_fix_screeninfo& fix) { return ioctl(fd, FBIOGET_FSCREENINFO, &fix); }

// The kernel takes a non-const record but only reads it.
int put_cmap(int fd, const fb_cmap& cmap) {
  fb_cmap c = cmap;
  return ioctl(fd, FBIOPUTCMAP, &c);
}

int get_cmap(int fd, fb_cmap& cmap) { return ioctl(fd, FBIOGETCMAP, &cmap); }
int pan(int fd, fb_var_screeninfo& var) { return ioctl(fd, FBIOPAN_DISPLAY, &var); }

// FBIO_WAITFORVSYNC reads the number of the display (crtc) to wait for from
// the pointer it is given; a null pointer makes the drivers that implement it
// fail with EFAULT without waiting, so it is given display 0.
int wait_vsync(int fd) {
  std::uint32_t crtc = 0;
  return ioctl(fd, FBIO_WAITFORVSYNC, &crtc);
}

int blank(int fd, int how) { return ioctl(fd, FBIOBLANK, how); }

Addr map(int fd, std::size_t bytes, Place place) { return place(fd, bytes, 0); }

}  // namespace

const Ops linux_ops = {open_device, get_var, put_var,    get_fix, put_cmap,
                       get_cmap,    pan,     wait_vsync, blank,   map};

}  // namespace fbrt::fbdev
