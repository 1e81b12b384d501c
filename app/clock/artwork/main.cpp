// Writes the clock's palette and pictures as a C++ source of application
// constants:  clock_artgen OUT.cpp [PREVIEW.png [NUMERAL]]
// The preview shows the tube and the ten numerals (or one), enlarged, on the
// face colour.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "palette.h"
#include "pictures.h"
#include "preview.h"

namespace {

using artgen::Picture;

// The vector starts zero-filled, so the reserved bytes 2 and 3 stay 0. Width and height must each
// fit one byte; the tube's 67 x 150 pixels give 4 + 10050 = 10054 bytes.
std::vector<unsigned char> bytes_of(const Picture& p) {
  std::vector<unsigned char> b(4 + p.pixels.size());
  b[0] = static_cast<unsigned char>(p.width);
  b[1] = static_cast<unsigned char>(p.height);
  std::copy(p.pixels.begin(), p.pixels.end(), b.begin() + 4);
  return b;
}

void emit_array(std::FILE* f, const char* name, const std::vector<unsigned char>& b) {
  std::fprintf(f, "const unsigned char %s[%zu] = {", name, b.size());
  for (std::size_t i = 0; i < b.size(); ++i)
    std::fprintf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", b[i]);
  std::fprintf(f, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: clock_artgen OUT.cpp [PREVIEW.png [NUMERAL]]\n");
    return 2;
  }
  std::vector<unsigned char> palette;
  // Flattened in index order to 3 * 256 = 768 bytes, so entry i starts at byte 3 * i, where
  // LoadPalette reads it.
  for (const auto& e : artgen::palette()) {
    palette.push_back(e.r);
    palette.push_back(e.g);
    palette.push_back(e.b);
  }
  // All pictures are drawn before the output is opened: fitting the pins can end the program, and
  // a file already there then stays as it was.
  std::vector<Picture> digits;
  for (int n = 0; n < 10; ++n) digits.push_back(artgen::digit_picture(n));
  const Picture tube = artgen::tube_picture();

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f,
               "// Made by clock_artgen from app/clock/artwork; edit the generator, not this.\n"
               "#include \"artwork.h\"\n\nnamespace tubeclock {\n\nnamespace {\n\n");
  emit_array(f, "kPalette", palette);
  emit_array(f, "kTube", bytes_of(tube));
  for (int n = 0; n < 10; ++n)
    emit_array(f, ("kDigit" + std::to_string(n)).c_str(), bytes_of(digits[n]));
  // The generated source includes artwork.h for its extern declarations; without them these const
  // objects would have internal linkage.
  std::fprintf(f,
               "}  // namespace\n\n"
               "const fbrt::Constant palette_table(kPalette, sizeof kPalette);\n"
               "const fbrt::Constant tube_picture(kTube, sizeof kTube);\n"
               "const fbrt::Constant digit_pictures[10] = {\n");
  for (int n = 0; n < 10; ++n) std::fprintf(f, "    {kDigit%d, sizeof kDigit%d},\n", n, n);
  std::fprintf(f, "};\n\n}  // namespace tubeclock\n");
  // Closing writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  // The remainder keeps the numeral below 10: 13 selects 3, and text that is not a number selects
  // 0. -1 asks for the full sheet.
  const int only = argc == 4 ? std::atoi(argv[3]) % 10 : -1;
  if (argc >= 3 && !artgen::write_preview(argv[2], tube, digits, only)) {
    std::fprintf(stderr, "clock_artgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
