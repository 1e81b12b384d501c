/*
 * Hands each request straight to the kernel and keeps no state, so a failed call's errno is still
 * there for the caller.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/eintr.h"

namespace fbrt::files {

int open_read(const char* name) {
  return again_on_eintr([&] { return ::open(name, O_RDONLY); });
}

int create(const char* name) {
  return again_on_eintr([&] { return ::creat(name, 0666); });
}

ssize_t read(int fd, void* buf, std::size_t bytes) {
  return again_on_eintr([&] { return ::read(fd, buf, bytes); });
}

ssize_t write(int fd, const void* buf, std::size_t bytes) {
  return again_on_eintr([&] { return ::write(fd, buf, bytes); });
}

void rewind(int fd) { ::lseek(fd, 0, SEEK_SET); }

// The leading :: matters: without it the name would find this function and recurse.
bool close(int fd) { return ::close(fd) == 0; }

}  // namespace fbrt::files
