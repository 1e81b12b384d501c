// fbpoke OFFSET: copies standard input into the framebuffer /dev/fb0 from
// byte OFFSET on, through a shared mapping of the device as programs draw
// into it. (The DRM core's fbdev emulation puts writes made through a
// mapping on the display; on some drivers plain write() calls never show.)
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fbpoke OFFSET < BYTES\n");
    return 2;
  }
  const std::size_t offset = std::strtoul(argv[1], nullptr, 10);
  std::vector<char> data;
  char buf[4096];
  for (ssize_t n; (n = read(0, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  const int fd = open("/dev/fb0", O_RDWR);
  fb_fix_screeninfo fix{};
  if (fd < 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
    std::perror("/dev/fb0");
    return 1;
  }
  if (offset + data.size() > fix.smem_len) {
    std::fprintf(stderr, "fbpoke: %zu bytes at %zu do not fit in %u\n", data.size(), offset,
                 fix.smem_len);
    return 1;
  }
  void* mem = mmap(nullptr, fix.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    std::perror("fbpoke: mmap");
    return 1;
  }
  std::memcpy(static_cast<char*>(mem) + offset, data.data(), data.size());
  munmap(mem, fix.smem_len);
  return 0;
}
