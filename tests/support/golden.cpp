/*
 * Turns application memory into RGB pictures and compares them with stored PNG files. render
 * produces the Image, matches_golden loads the wanted one through read_png and walks both pixel by
 * pixel, and write_png saves either the new golden picture or the one taken on a mismatch.
 * difference makes the same comparison between two pictures in memory and stops at the first pixel
 * that differs.
 */
#include "support/golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fbrt::test {

namespace {

// Closes the file on whichever path leaves the function; unique_ptr does not call it for a null
// pointer, so a failed fopen is fine.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Keeps the high byte of a 16-bit component: 0xABCD gives 0xAB. Without a map the fallback is
// used, and as render passes the pixel value itself, the picture comes out grey.
std::uint8_t level(const std::uint16_t* map, std::uint8_t index, std::uint8_t fallback) {
  return map ? static_cast<std::uint8_t>(map[index] >> 8) : fallback;
}

}  // namespace

std::string difference(const Image& want, const Image& got) {
  if (want.width != got.width || want.height != got.height)
    return "the picture is " + std::to_string(got.width) + "x" + std::to_string(got.height) +
           ", not " + std::to_string(want.width) + "x" + std::to_string(want.height);
  // The sizes agree from here on, so one byte offset names the same pixel in both pictures. Offset
  // 255 is pixel 85, which in a picture 40 wide is reported as 5,2.
  for (std::size_t i = 0; i < want.rgb.size(); i += 3)
    if (std::memcmp(&want.rgb[i], &got.rgb[i], 3) != 0) {
      const std::size_t p = i / 3;
      char text[160];
      std::snprintf(text, sizeof text, "pixel %zu,%zu is %02x%02x%02x, not %02x%02x%02x",
                    p % want.width, p / want.width, got.rgb[i], got.rgb[i + 1], got.rgb[i + 2],
                    want.rgb[i], want.rgb[i + 1], want.rgb[i + 2]);
      return text;
    }
  return "";
}

Image render(Addr pixels, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
             const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue) {
  Image img;
  img.width = width;
  img.height = height;
  img.rgb.resize(std::size_t{width} * height * 3);
  std::uint8_t* out = img.rgb.data();
  for (std::uint32_t i = 0; i < width * height; ++i, out += 3) {
    if (depth < 16) {
      const std::uint8_t v = peek8(pixels + i);
      out[0] = level(red, v, v);
      out[1] = level(green, v, v);
      out[2] = level(blue, v, v);
    } else if (depth == 16) {
      const std::uint16_t v = peek16(pixels + i * 2);
      // Scales each field so that its largest value becomes 255, rounding down: a red of 16 gives
      // 16 * 255 / 31 = 131, a green of 32 gives 32 * 255 / 63 = 129.
      out[0] = static_cast<std::uint8_t>(((v >> 11) & 31) * 255 / 31);
      out[1] = static_cast<std::uint8_t>(((v >> 5) & 63) * 255 / 63);
      out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
    } else {
      // The top byte is dropped: 0xFF123456 gives 12, 34, 56.
      const auto v = static_cast<std::uint32_t>(peek32(pixels + i * 4));
      out[0] = static_cast<std::uint8_t>(v >> 16);
      out[1] = static_cast<std::uint8_t>(v >> 8);
      out[2] = static_cast<std::uint8_t>(v);
    }
  }
  return img;
}

bool write_png(const std::string& path, const Image& image) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here. The file's owner is declared
  // before this point, so the return closes it as usual.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.rgb.data() + std::size_t{y} * image.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool read_png(const std::string& path, Image& image) {
  png_image p;
  std::memset(&p, 0, sizeof p);
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
  p.format = PNG_FORMAT_RGB;
  image.width = p.width;
  image.height = p.height;
  // The size macro reads the format, width and height, so the format must be set first. The zero
  // row stride passed below means rows packed without gaps, as Image keeps them.
  image.rgb.resize(PNG_IMAGE_SIZE(p));
  const bool ok = png_image_finish_read(&p, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&p);
  return ok;
}

::testing::AssertionResult matches_golden(const std::string& name, const Image& image) {
  const std::string golden = std::string(FBRT_GOLDEN_DIR) + "/" + name + ".png";
  const std::string actual = std::string(FBRT_ACTUAL_DIR) + "/" + name + "-ACTUAL.png";
  std::error_code exists;
  std::filesystem::create_directories(FBRT_ACTUAL_DIR, exists);
  const char* update = std::getenv("FBRT_UPDATE_GOLDEN");
  // Only the exact value "1" updates. Nothing is compared then, so a run with it set passes
  // whenever the file can be written.
  if (update && std::strcmp(update, "1") == 0) {
    if (!write_png(golden, image))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  Image want;
  if (!read_png(golden, want)) {
    write_png(actual, image);
    return ::testing::AssertionFailure() << "no golden picture " << golden << " (taken: " << actual
                                         << "; set FBRT_UPDATE_GOLDEN=1 to accept it)";
  }
  // Must come before the pixel loop, which uses the same offset in both buffers.
  if (want.width != image.width || want.height != image.height) {
    write_png(actual, image);
    return ::testing::AssertionFailure() << name << ": size " << image.width << "x" << image.height
                                         << ", golden " << want.width << "x" << want.height;
  }
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < want.rgb.size(); i += 3) {
    if (std::memcmp(&want.rgb[i], &image.rgb[i], 3) != 0) {
      // True for the first mismatch only; the count goes on to the end for the message.
      if (differing++ == 0) first = i / 3;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  write_png(actual, image);
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ, the first at (" << first % want.width
         << ", " << first / want.width << "); taken: " << actual;
}

}  // namespace fbrt::test
