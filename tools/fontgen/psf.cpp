/*
 * Loads a PSF font into a PsfFont. read_psf takes the whole file into memory, tells the version by
 * the magic number, checks the header and size, copies the bitmaps and passes the offset behind
 * them to that version's table reader. Both readers count glyphs by their end marks and add code
 * points with emplace, so a code point listed twice keeps its first glyph.
 */
#include "psf.h"

#include <zlib.h>

#include <stdexcept>

namespace fontgen {

namespace {

std::vector<std::uint8_t> read_all(const std::string& path) {
  // gzread passes files that are not compressed through unchanged.
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error(path + ": cannot open");
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[65536];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + n);
  // The result is kept so that the file is closed before the throw.
  const bool failed = n < 0;
  gzclose(f);
  if (failed) throw std::runtime_error(path + ": read error");
  return data;
}

// The caller makes sure that four bytes exist at this offset. The cast keeps a high top byte from
// being shifted into the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Version 1: 16-bit little-endian code points per glyph, 0xFFFE starting the
// glyph's multi-character sequences (skipped), 0xFFFF ending the glyph.
void read_table_v1(PsfFont& font, const std::vector<std::uint8_t>& d, std::size_t at,
                   unsigned glyphs) {
  bool in_sequence = false;
  // A table that ends early, even in the middle of an entry, ends the loop without an error.
  for (unsigned g = 0; g < glyphs && at + 1 < d.size(); at += 2) {
    const char32_t u = d[at] | d[at + 1] << 8;
    if (u == 0xFFFF) {
      ++g;
      in_sequence = false;
    } else if (u == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of.emplace(u, g);
    }
  }
}

// Version 2: UTF-8 code points per glyph, 0xFE starting sequences, 0xFF
// ending the glyph.
void read_table_v2(PsfFont& font, const std::vector<std::uint8_t>& d, std::size_t at,
                   unsigned glyphs) {
  bool in_sequence = false;
  for (unsigned g = 0; g < glyphs && at < d.size();) {
    const std::uint8_t b = d[at];
    if (b == 0xFF || b == 0xFE) {
      if (b == 0xFF) ++g;
      in_sequence = b == 0xFE;
      ++at;
      continue;
    }
    // The lead byte tells how many bytes follow. For E2 94 80 extra is 2, the mask 0x0F leaves 2,
    // and the two following bytes make it 0x94, then 0x2500.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int i = 1; i <= extra && at + i < d.size(); ++i) u = u << 6 | (d[at + i] & 0x3F);
    at += 1 + extra;
    if (!in_sequence) font.glyph_of.emplace(u, g);
  }
}

}  // namespace

PsfFont read_psf(const std::string& path) {
  const std::vector<std::uint8_t> d = read_all(path);
  PsfFont font;
  font.path = path;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const unsigned mode = d[2];
    font.height = d[3];
    const unsigned glyphs = (mode & 1) ? 512 : 256;
    // The table follows the 4-byte header and the bitmaps: 256 glyphs of 16 rows put it at 4100.
    const std::size_t table = 4 + std::size_t{glyphs} * font.height;
    if ((mode & 6) == 0) throw std::runtime_error(path + ": no Unicode table");
    if (d.size() < table) throw std::runtime_error(path + ": truncated");
    font.bitmaps.assign(d.begin() + 4, d.begin() + static_cast<long>(table));
    read_table_v1(font, d, table, glyphs);
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const std::uint32_t header = le32(d, 8), flags = le32(d, 12), glyphs = le32(d, 16);
    const std::uint32_t bytes = le32(d, 20), width = le32(d, 28);
    font.height = le32(d, 24);
    // PsfFont::glyph steps through the bitmaps by height bytes, so each row must be exactly one
    // byte.
    if (width != 8 || bytes != font.height) throw std::runtime_error(path + ": not 8 pixels wide");
    if ((flags & 1) == 0) throw std::runtime_error(path + ": no Unicode table");
    const std::size_t table = header + std::size_t{glyphs} * bytes;
    if (d.size() < table) throw std::runtime_error(path + ": truncated");
    font.bitmaps.assign(d.begin() + header, d.begin() + static_cast<long>(table));
    read_table_v2(font, d, table, glyphs);
  } else {
    throw std::runtime_error(path + ": not a PSF font");
  }
  return font;
}

}  // namespace fontgen
