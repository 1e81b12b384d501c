// Builds the library's three 256-glyph fonts (8x8, 8x14, 8x16, code page 437
// order, one byte per row, bit 7 leftmost) from the Linux console's PSF fonts
// and writes them as a C++ source file.
//
//   fontgen OUTPUT.cpp --height 8 FONT... --height 14 FONT... --height 16 FONT...
//
// For each code the fonts of its height are searched in the order given for
// the code point the code shows; the first that has an inked glyph of its
// own for it (not one it also shows for another code) provides the glyph.
// Codes 0, 32 and 255 are blank. The reversed not sign is the not sign
// mirrored, and the shapes of drawn.h (pictures no font has, or has wrong)
// come first. The output names the source of every glyph.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cp437.h"
#include "drawn.h"
#include "psf.h"

namespace fontgen {
namespace {

struct Glyph {
  std::vector<std::uint8_t> rows;
  std::string source;
};

std::string base_name(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (const char* ext : {".gz", ".psf", ".psfu"})
    if (name.size() > std::string(ext).size() && name.ends_with(ext))
      name.resize(name.size() - std::string(ext).size());
  return name;
}

// Some fonts map pictures they lack to a blank glyph; those do not count.
bool inked(const std::uint8_t* bits, unsigned height) {
  for (unsigned r = 0; r < height; ++r)
    if (bits[r] != 0) return true;
  return false;
}

// The code points a code may be found under: its own, then the alternates.
std::vector<char32_t> points_of(unsigned code) {
  std::vector<char32_t> points{cp437[code]};
  for (const Alternate& a : cp437_alternates)
    if (a.code == code) points.push_back(a.point);
  return points;
}

// A font that shows two different codes with one glyph has put a stand-in
// for at least one of them (the arrows for the triangles, say): such a glyph
// is taken only when no font has one of its own for the code.
bool shared(const PsfFont& f, const std::uint8_t* bits, unsigned code) {
  for (unsigned other = 1; other < 256; ++other)
    if (other != code)
      for (char32_t p : points_of(other))
        if (f.glyph(p) == bits) return true;
  return false;
}

bool from_fonts(const std::vector<PsfFont>& fonts, unsigned code, Glyph& g) {
  for (bool allow_shared : {false, true})
    for (const PsfFont& f : fonts)
      for (char32_t p : points_of(code)) {
        const std::uint8_t* bits = f.glyph(p);
        if (!bits || !inked(bits, f.height) || (!allow_shared && shared(f, bits, code))) continue;
        g.rows.assign(bits, bits + f.height);
        g.source = base_name(f.path) + (allow_shared ? " (shared)" : "");
        return true;
      }
  return false;
}

bool from_drawn(unsigned height, unsigned code, Glyph& g) {
  for (const Drawn& d : drawn_shapes()) {
    if (d.height != height || d.code != code) continue;
    g.rows.clear();
    for (const char* row : d.rows) {
      std::uint8_t b = 0;
      for (int k = 0; k < 8; ++k)
        if (row[k] == '#') b = static_cast<std::uint8_t>(b | 0x80 >> k);
      g.rows.push_back(b);
    }
    g.source = "drawn";
    return true;
  }
  return false;
}

std::uint8_t mirrored(std::uint8_t b) {
  std::uint8_t m = 0;
  for (int k = 0; k < 8; ++k)
    if (b & (1 << k)) m = static_cast<std::uint8_t>(m | 0x80 >> k);
  return m;
}

std::vector<Glyph> build(unsigned height, const std::vector<PsfFont>& fonts) {
  std::vector<Glyph> font(256);
  for (unsigned code = 0; code < 256; ++code) {
    Glyph& g = font[code];
    if (code == 0 || code == 32 || code == 255) {
      g.rows.assign(height, 0);
      g.source = "blank";
    } else if (!from_drawn(height, code, g) && !from_fonts(fonts, code, g) && code != 0xA9) {
      throw std::runtime_error("no shape for code " + std::to_string(code) + " at height " +
                               std::to_string(height));
    }
  }
  if (font[0xA9].rows.empty()) {
    // The reversed not sign, drawn as the not sign seen in a mirror.
    for (std::uint8_t b : font[0xAA].rows) font[0xA9].rows.push_back(mirrored(b));
    font[0xA9].source = "mirrored from 170";
  }
  for (unsigned code = 1; code < 255; ++code) {
    bool ink = false, full = true;
    for (std::uint8_t b : font[code].rows) ink |= b != 0, full &= b == 0xFF;
    if (code != 32 && !ink)
      throw std::runtime_error("code " + std::to_string(code) + " is blank at height " +
                               std::to_string(height));
    if (code == 219 && !full)
      throw std::runtime_error("the full block is not full at height " + std::to_string(height));
  }
  return font;
}

void write(std::ostream& out, unsigned height, const std::vector<Glyph>& font) {
  out << "\nconst std::uint8_t font" << height << "_data[256 * " << height << "] = {\n";
  char hex[8];
  for (unsigned code = 0; code < 256; ++code) {
    out << "  ";
    for (std::uint8_t b : font[code].rows) {
      std::snprintf(hex, sizeof hex, "0x%02X,", b);
      out << hex;
    }
    out << "  // " << code << " " << font[code].source << "\n";
  }
  out << "};\n";
}

int run(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: fontgen OUTPUT.cpp --height H FONT...");
  std::vector<std::pair<unsigned, std::vector<PsfFont>>> sets;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--height" && i + 1 < argc) {
      sets.push_back({static_cast<unsigned>(std::stoul(argv[++i])), {}});
    } else if (sets.empty()) {
      throw std::runtime_error(arg + ": a font needs a --height before it");
    } else {
      PsfFont f = read_psf(arg);
      if (f.height != sets.back().first)
        throw std::runtime_error(arg + ": " + std::to_string(f.height) + " rows, not " +
                                 std::to_string(sets.back().first));
      sets.back().second.push_back(std::move(f));
    }
  }
  std::ofstream out(argv[1]);
  out << "// Generated by tools/fontgen from the console fonts named beside each glyph.\n"
         "#include \"graphics/fonts_data.h\"\n\nnamespace fbrt {\n";
  for (const auto& [height, fonts] : sets) write(out, height, build(height, fonts));
  out << "\n}  // namespace fbrt\n";
  out.close();
  if (!out) throw std::runtime_error(std::string(argv[1]) + ": cannot write");
  return 0;
}

}  // namespace
}  // namespace fontgen

int main(int argc, char** argv) {
  try {
    return fontgen::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "fontgen: " << e.what() << "\n";
    if (argc > 1) std::remove(argv[1]);
    return 1;
  }
}
