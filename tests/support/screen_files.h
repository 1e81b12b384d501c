// A virtual framebuffer file for one process test, and pictures of what it
// shows taken with fbshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"
#include "support/golden.h"

namespace fbrt::test {

class ScreenFiles {
 public:
  // Names in a temporary folder of its own (tagged for whoever finds it);
  // nothing exists yet. The folder goes with everything in it.
  explicit ScreenFiles(const std::string& tag);
  ScreenFiles(const ScreenFiles&) = delete;
  ScreenFiles& operator=(const ScreenFiles&) = delete;

  const std::string& fb() const { return fb_; }
  const std::string& png() const { return png_; }
  // Another name in the same folder, for what a test keeps beside the file.
  std::string beside(const std::string& name) const { return dir_ / name; }
  std::string env() const { return "FRAMEBUFFER=" + fb_; }

  // Removes the framebuffer file, so that the next program makes a new one.
  void reset() const;

  // fbshot of the shown page, decoded; an empty image when it failed.
  Image shot() const;

  // The virtual device's header; false when the file holds none yet.
  bool header(fbdev::VirtualHeader& h) const;

 private:
  TempDir dir_;
  std::string fb_, png_;
};

// The bytes of page 0 of the virtual framebuffer file `fb` (its geometry as
// its header says); empty when the file cannot be read.
std::vector<std::uint8_t> first_page(const std::string& fb);

// Whether anything has been drawn there: a byte that is not 0.
bool drawn_on(const std::vector<std::uint8_t>& page);

}  // namespace fbrt::test
