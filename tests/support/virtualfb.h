// A virtual framebuffer for in-process tests: FRAMEBUFFER points at a fresh
// file in the test's temporary directory, the run state is as at process
// start, and setfbp has mapped it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"

namespace fbrt::test {

// The virtual device's settings read again, as at a process's start, with
// the setting `name` at `value` and the other FBRT_VIRTUAL_* settings unset
// (all of them without a name); none is left in the environment after.
void configure_virtual_with(const char* name = nullptr, const char* value = nullptr);

struct VirtualFbOptions {
  const char* mode = nullptr;  // FBRT_VIRTUAL_MODE, e.g. "640x480x16"
  bool refuse = false;         // FBRT_VIRTUAL_REFUSE=1
};

class VirtualFb {
 public:
  explicit VirtualFb(VirtualFbOptions options = {});
  ~VirtualFb();
  VirtualFb(const VirtualFb&) = delete;
  VirtualFb& operator=(const VirtualFb&) = delete;

  const std::string& path() const { return path_; }

  // The device state as another process would read it from the file.
  fbdev::VirtualHeader header() const;
  // Bytes of video memory from `offset`, read from the file.
  std::vector<std::uint8_t> memory(std::size_t offset, std::size_t bytes) const;

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace fbrt::test
