/*
 * Stateless helpers over raw descriptor calls, in which only the write loop repeats a call that a
 * signal interrupted.
 */
#include "platform/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/eintr.h"

namespace fbrt::descriptors {

void keep_standard_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = again_on_eintr([&] { return ::write(fd, bytes, count); });
    // Zero counts as failure too, because retrying without progress might never end.
    if (n <= 0) return false;
    // After 3 of 10 bytes, the next pass offers the remaining 7.
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close(int fd) { return ::close(fd) == 0; }

}  // namespace fbrt::descriptors
