// Prints what the framebuffer driver reports, for the system tests: the
// variable and fixed screen information and, with "cmap", the colour map.
// A plain program (not built on the library), so that it changes nothing on
// the device it looks at.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const char* path = "/dev/fb0";
  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
  if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
    std::perror("FBIOGET_*SCREENINFO");
    return 1;
  }
  std::printf(
      "xres=%u yres=%u xres_virtual=%u yres_virtual=%u xoffset=%u yoffset=%u "
      "bits_per_pixel=%u line_length=%u visual=%u red_offset=%u red_length=%u "
      "green_offset=%u green_length=%u blue_offset=%u blue_length=%u\n",
      var.xres, var.yres, var.xres_virtual, var.yres_virtual, var.xoffset, var.yoffset,
      var.bits_per_pixel, fix.line_length, fix.visual, var.red.offset, var.red.length,
      var.green.offset, var.green.length, var.blue.offset, var.blue.length);
  if (argc > 1 && std::strcmp(argv[1], "cmap") == 0) {
    std::vector<__u16> r(256), g(256), b(256);
    fb_cmap cmap{0, 256, r.data(), g.data(), b.data(), nullptr};
    if (ioctl(fd, FBIOGETCMAP, &cmap) != 0) {
      std::perror("FBIOGETCMAP");
      return 1;
    }
    for (int i = 0; i < 256; ++i) std::printf("%d %u %u %u\n", i, r[i], g[i], b[i]);
  }
  return 0;
}
