/*
 * Names a test's framebuffer and picture files, and reads them back through fbshot or directly as
 * a header.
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
  const std::string cmd = built("tools/fbshot/fbshot") + " '" + fb_ + "' '" + png_ + "'";
  Image img;
  // When the command fails, img stays as constructed, which callers see as the empty image. Both
  // paths stand in single quotes, so they must not contain one.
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

}  // namespace fbrt::test
