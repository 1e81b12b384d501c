// fbshot [SOURCE] OUT.png: writes what a framebuffer shows (the page at its
// pan offset) as a PNG. SOURCE is a framebuffer device or a virtual
// framebuffer file; without it, the one the library would use.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/framebuffer_snapshot.h"

namespace {

using fbrt::fbdev::Snapshot;

// A colour component of `length` bits at `offset`, widened to 8 bits by
// repeating its top bits below it (31 becomes 255, 0 stays 0).
std::uint8_t widen(std::uint32_t pixel, const fb_bitfield& f) {
  if (f.length == 0) return 0;
  const std::uint32_t length = f.length > 8 ? 8 : f.length;
  const std::uint32_t v = (pixel >> (f.offset + f.length - length)) & ((1u << length) - 1);
  std::uint32_t out = 0, bits = 0;
  for (; bits < 8; bits += length) out = (out << length) | v;
  return static_cast<std::uint8_t>(out >> (bits - 8));
}

std::vector<std::uint8_t> to_rgb(const Snapshot& s) {
  const fb_var_screeninfo& v = s.var;
  const std::uint32_t bpp = v.bits_per_pixel / 8;
  std::vector<std::uint8_t> rgb(std::size_t{v.xres} * v.yres * 3);
  for (std::size_t i = 0; i < std::size_t{v.xres} * v.yres; ++i) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, s.pixels.data() + i * bpp, bpp);
    std::uint8_t* out = rgb.data() + i * 3;
    if (v.bits_per_pixel == 8) {
      const std::uint32_t index = pixel & 255u;
      out[0] = static_cast<std::uint8_t>(s.red[index] >> 8);
      out[1] = static_cast<std::uint8_t>(s.green[index] >> 8);
      out[2] = static_cast<std::uint8_t>(s.blue[index] >> 8);
    } else {
      out[0] = widen(pixel, v.red);
      out[1] = widen(pixel, v.green);
      out[2] = widen(pixel, v.blue);
    }
  }
  return rgb;
}

bool write_png(const char* path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "fbshot: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fbshot [SOURCE] OUT.png\n");
    return 2;
  }
  fbrt::fbdev::Location where = fbrt::fbdev::locate();
  if (argc == 3) {
    struct stat st {};
    where = fbrt::fbdev::Location{};
    where.kind = stat(argv[1], &st) == 0 && S_ISCHR(st.st_mode) ? fbrt::fbdev::Kind::linux_device
                                                                 : fbrt::fbdev::Kind::virtual_file;
    std::snprintf(where.path, sizeof where.path, "%s", argv[1]);
  }
  Snapshot shot;
  std::string error;
  if (!fbrt::fbdev::take_snapshot(where, shot, error)) {
    std::fprintf(stderr, "fbshot: %s: %s\n", where.path, error.c_str());
    return 1;
  }
  if (shot.var.bits_per_pixel != 8 && shot.var.bits_per_pixel != 16 && shot.var.bits_per_pixel != 32) {
    std::fprintf(stderr, "fbshot: %s: %u bits per pixel is not supported\n", where.path,
                 shot.var.bits_per_pixel);
    return 1;
  }
  return write_png(argv[argc - 1], shot.var.xres, shot.var.yres, to_rgb(shot)) ? 0 : 1;
}
