/*
 * Composes the pictures on a sheet of palette indices at their own scale, then writes it enlarged
 * as an RGB PNG through libpng. Each output pixel finds its sheet pixel by integer division and
 * its colour in the palette, so only one enlarged row is built at a time. A failure to open, write
 * or close the file gives false.
 */
#include "preview.h"

#include <png.h>

#include <cstdio>

#include "palette.h"

namespace artgen {

namespace {

struct Sheet {
  int width, height;
  std::vector<std::uint8_t> index;
  void put(const Picture& p, int left, int top) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (const std::uint8_t i = p.at(x, y)) index[(top + y) * width + left + x] = i;
  }
};

}  // namespace

bool write_preview(const std::string& path, const Picture& tube, const std::vector<Picture>& digits,
                   int only) {
  // Six tubes holding 0..5 on the top row, 6..9 and the bare picture of the
  // tube on the second; or one tube, larger.
  const int cell = kTubeWidth + 8;
  const int kScale = only >= 0 ? 8 : 4;
  // The full sheet is 6 * 75 + 8 = 458 by 2 * 158 + 8 = 324 picture pixels, written as 1832 x
  // 1296.
  Sheet sheet{only >= 0 ? cell + 8 : cell * 6 + 8, (only >= 0 ? 1 : 2) * (kTubeHeight + 8) + 8, {}};
  sheet.index.assign(sheet.width * sheet.height, 35);
  for (int n = 0; n < (only >= 0 ? 1 : 11); ++n) {
    const int left = 8 + (n % 6) * cell, top = 8 + (n / 6) * (kTubeHeight + 8);
    sheet.put(tube, left, top);
    const int shown = only >= 0 ? only : n;
    if (shown < 10) sheet.put(digits[shown], left + kWindowX, top + kWindowY);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must be set before the first call that
  // writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  const int w = sheet.width * kScale, h = sheet.height * kScale;
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(w * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Entry e = palette()[sheet.index[(y / kScale) * sheet.width + x / kScale]];
      // Scaling 0..63 by 4 gives 0..252, which fits a byte.
      row[x * 3] = static_cast<png_byte>(e.r * 4);
      row[x * 3 + 1] = static_cast<png_byte>(e.g * 4);
      row[x * 3 + 2] = static_cast<png_byte>(e.b * 4);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace artgen
