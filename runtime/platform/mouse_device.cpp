#include "platform/mouse_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace fbrt::mouse_device {

namespace {

// Kept here rather than trusted from the run state: an application can
// overwrite micefd, and descriptor 0 (its value before the first open) is
// the terminal.
int opened = -1;

const char* device_path() {
  const char* path = std::getenv("FBRT_MOUSE_DEVICE");
  return path && *path ? path : "/dev/input/mice";
}

}  // namespace

int open() {
  // Every mode switch reopens the mouse; the old handle would leak.
  if (opened >= 0) ::close(opened);
  // Close-on-exec: the sound players the library starts have no use for it.
  opened = ::open(device_path(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return opened;
}

int read_packet(int fd, std::uint8_t* packet) { return static_cast<int>(::read(fd, packet, 3)); }

}  // namespace fbrt::mouse_device
