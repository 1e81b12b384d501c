// fbshot [SOURCE] OUT.png: writes what a framebuffer shows (the page at its
// pan offset) as a PNG. SOURCE is a framebuffer device or a virtual
// framebuffer file; without it, the one the library would use.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/checked_size.h"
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
  // The pixels were read, but three bytes each may still not fit a 32-bit
  // host's sizes.
  const fbrt::CheckedSize bytes = fbrt::CheckedSize{v.xres} * v.yres * 3;
  if (!bytes.fits_in(SIZE_MAX)) throw std::bad_alloc();
  const std::size_t pixels = std::size_t{v.xres} * v.yres;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*bytes.value()));
  for (std::size_t i = 0; i < pixels; ++i) {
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

constexpr const char* kUsage = "usage: fbshot [SOURCE] OUT.png\n";

void print_help() {
  std::printf("%s", kUsage);
  std::printf(
      "Writes the page a framebuffer shows as a PNG picture. SOURCE is a framebuffer\n"
      "device or a virtual framebuffer file; without it, the framebuffer an fbrt\n"
      "program would use ($FRAMEBUFFER, else /dev/fb0, else the per-user file).\n"
      "\n"
      "  -h, --help     print this help and exit\n"
      "  --version      print the version and exit\n");
}

int usage_error(const std::string& why) {
  std::fprintf(stderr, "fbshot: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("fbshot (fbrt) %s\n", FBRT_VERSION);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // No name is taken for an option: a picture written to "--help" is not
  // what anyone meant.
  const char* out = argv[argc - 1];
  const std::string last = out;
  if (argc == 3 && argv[1][0] == '-') return usage_error(std::string("unknown option ") + argv[1]);
  if (argc == 2 && out[0] == '-')
    return usage_error("unknown option " + last +
                       " (an output name may not start with \"-\"; write ./" + last + ")");
  if (out[0] == '-')
    return usage_error("the output name " + last + " starts with \"-\"; write ./" + last);
  fbrt::fbdev::Location where = fbrt::fbdev::locate();
  if (argc == 3) {
    where = fbrt::fbdev::Location{};
    const int length = std::snprintf(where.path, sizeof where.path, "%s", argv[1]);
    where.too_long = length < 0 || static_cast<std::size_t>(length) >= sizeof where.path;
  }
  Snapshot shot;
  std::string error;
  if (!fbrt::fbdev::take_snapshot(where, shot, error)) {
    std::fprintf(stderr, "fbshot: %s: %s\n", argc == 3 ? argv[1] : where.path, error.c_str());
    return 1;
  }
  return write_png(out, shot.var.xres, shot.var.yres, to_rgb(shot)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fbshot: out of memory\n");
    return 1;
  }
}
