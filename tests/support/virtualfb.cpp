/*
 * Sets up the virtual device through environment variables and reads its state back from the file.
 * The variables must be in place before setfbp runs, and the VirtualFb destructor unsets those its
 * constructor handles, so the next test starts without them.
 */
#include "support/virtualfb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "core/window.h"
#include "display/display.h"
#include "graphics/setfbp.h"
#include "support/runstate.h"

namespace fbrt::test {

namespace {

// A null value removes the variable, so a setting left by an earlier test cannot leak into this
// one.
void set_or_unset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

constexpr const char* kVirtualSettings[] = {"FBRT_VIRTUAL_MODE", "FBRT_VIRTUAL_REFUSE",
                                            "FBRT_VIRTUAL_KMS", "FBRT_VIRTUAL_HZ"};

}  // namespace

void configure_virtual_with(const char* name, const char* value) {
  for (const char* setting : kVirtualSettings) unsetenv(setting);
  if (name) setenv(name, value, 1);
  fbdev::configure_virtual();
  // The setting is needed only while configure_virtual reads it.
  if (name) unsetenv(name);
}

VirtualFb::VirtualFb(VirtualFbOptions options) : path_(dir_ / "fb") {
  setenv("FRAMEBUFFER", path_.c_str(), 1);
  set_or_unset("FBRT_VIRTUAL_MODE", options.mode);
  set_or_unset("FBRT_VIRTUAL_REFUSE", options.refuse ? "1" : nullptr);
  fresh_run_state();
  setfbp();
}

VirtualFb::~VirtualFb() {
  // Members are destroyed after this body, so the device is closed while the temporary folder
  // still exists.
  display::close();
  unsetenv("FRAMEBUFFER");
  unsetenv("FBRT_VIRTUAL_MODE");
  unsetenv("FBRT_VIRTUAL_REFUSE");
}

fbdev::VirtualHeader VirtualFb::header() const {
  fbdev::VirtualHeader h;
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // A failed open skips the read, and both failures end in the same exception below.
  const bool ok = fd >= 0 && fbdev::read_header(fd, h);
  if (fd >= 0) close(fd);
  if (!ok) throw std::runtime_error("no virtual framebuffer at " + path_);
  return h;
}

std::vector<std::uint8_t> VirtualFb::memory(std::size_t offset, std::size_t bytes) const {
  std::vector<std::uint8_t> out(bytes);
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  // The offset counts from the start of video memory, which follows the header: offset 0 is file
  // position kVirtualHeaderBytes.
  const ssize_t n = fd < 0 ? -1
                           : pread(fd, out.data(), bytes,
                                   static_cast<off_t>(fbdev::kVirtualHeaderBytes + offset));
  if (fd >= 0) close(fd);
  if (n != static_cast<ssize_t>(bytes)) throw std::runtime_error("short read of " + path_);
  return out;
}

}  // namespace fbrt::test
