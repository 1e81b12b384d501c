/*
 * Reads a virtual framebuffer file from outside the program that drew it, either through fbshot
 * and a PNG or straight from its bytes, with failures reported as empty results or false.
 */
#include "support/screen_files.h"

#include <cstdio>
#include <cstdlib>

#include "support/pty.h"

namespace fbrt::test {

ScreenFiles::ScreenFiles(const std::string& tag)
    : fb_(dir_ / (tag + ".fb")), png_(dir_ / (tag + ".png")) {}

void ScreenFiles::reset() const { std::remove(fb_.c_str()); }

Image ScreenFiles::shot() const {
  // The quotes keep a space in a path from splitting it into two shell words.
  const std::string cmd = built("tools/fbshot/fbshot") + " '" + fb_ + "' '" + png_ + "'";
  Image img;
  if (std::system(cmd.c_str()) == 0) read_png(png_, img);
  return img;
}

bool ScreenFiles::header(fbdev::VirtualHeader& h) const {
  std::FILE* f = std::fopen(fb_.c_str(), "rb");
  if (!f) return false;
  const bool ok = std::fread(&h, sizeof h, 1, f) == 1;
  std::fclose(f);
  return ok;
}

std::vector<std::uint8_t> first_page(const std::string& fb) {
  std::FILE* f = std::fopen(fb.c_str(), "rb");
  if (!f) return {};
  fbdev::VirtualHeader h;
  std::vector<std::uint8_t> page;
  if (std::fread(&h, sizeof h, 1, f) == 1 && std::fseek(f, h.header_bytes, SEEK_SET) == 0) {
    // Lines are counted in line_length bytes, padding included, and yres of them make one page.
    page.resize(std::size_t{h.line_length} * h.var.yres);
    // A file cut short gives no page at all, not a partial one.
    if (std::fread(page.data(), 1, page.size(), f) != page.size()) page.clear();
  }
  std::fclose(f);
  return page;
}

bool drawn_on(const std::vector<std::uint8_t>& page) {
  for (const std::uint8_t b : page)
    if (b != 0) return true;
  return false;
}

}  // namespace fbrt::test
