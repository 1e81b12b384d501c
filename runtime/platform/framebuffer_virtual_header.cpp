// Reading a virtual framebuffer's header: shared by the device itself and by
// fbshot, which links nothing else of the library.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

bool read_header(int fd, VirtualHeader& h) {
  const ssize_t n = pread(fd, &h, sizeof h, 0);
  if (n < 0) return false;
  if (n != static_cast<ssize_t>(sizeof h) ||
      std::memcmp(h.magic, kVirtualMagic, sizeof h.magic) != 0 ||
      h.header_bytes != kVirtualHeaderBytes || h.memory_bytes != kVirtualMemoryBytes) {
    errno = kNoDevice;
    return false;
  }
  return true;
}

}  // namespace fbrt::fbdev
