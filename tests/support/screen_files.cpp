#include "support/screen_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/pty.h"

namespace fbrt::test {

ScreenFiles::ScreenFiles(const std::string& tag) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? test->name() : "none";
  for (char& c : name)
    if (c == '/') c = '-';
  const std::string base = testing::TempDir() + "/" + tag + "-" + std::to_string(getpid()) + "-" + name;
  fb_ = base + ".fb";
  png_ = base + ".png";
  reset();
}

ScreenFiles::~ScreenFiles() {
  std::remove(fb_.c_str());
  std::remove(png_.c_str());
}

void ScreenFiles::reset() const { std::remove(fb_.c_str()); }

Image ScreenFiles::shot() const {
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

}  // namespace fbrt::test
