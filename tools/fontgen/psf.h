// Reading the Linux console's PSF fonts (versions 1 and 2, gzip-compressed or
// plain) that carry a Unicode table: glyph bitmaps 8 pixels wide and the code
// points each glyph shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

struct PsfFont {
  std::string path;
  unsigned height = 0;
  std::vector<std::uint8_t> bitmaps;      // height bytes per glyph
  std::map<char32_t, unsigned> glyph_of;  // first glyph showing a code point

  const std::uint8_t* glyph(char32_t point) const {
    const auto it = glyph_of.find(point);
    return it == glyph_of.end() ? nullptr : bitmaps.data() + it->second * height;
  }
};

// Throws std::runtime_error with the reason when the file cannot be read, is
// not a PSF font, is not 8 pixels wide or has no Unicode table.
PsfFont read_psf(const std::string& path);

}  // namespace fontgen
