#include "platform/descriptors.h"

#include <unistd.h>

#include <cerrno>

namespace fbrt::descriptors {

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close(int fd) { return ::close(fd) == 0; }

}  // namespace fbrt::descriptors
