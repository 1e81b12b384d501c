/*
 * Swaps a descriptor for a memory file and back, flushing stdio at each step so that buffered text
 * lands on the right side of the switch.
 */
#include "support/stdout_of.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace fbrt::test {

StdoutCapture::StdoutCapture(int fd) : fd_(fd), file_(memfd_create("captured", MFD_CLOEXEC)) {
  std::fflush(nullptr);
  saved_ = dup(fd_);
  if (file_ < 0 || saved_ < 0 || dup2(file_, fd_) < 0) {
    // The destructor does not run when a constructor throws, so whatever was opened is given back
    // here.
    restore();
    throw std::runtime_error("standard output cannot be captured");
  }
}

StdoutCapture::~StdoutCapture() { restore(); }

std::string StdoutCapture::text() {
  std::fflush(nullptr);
  std::string out;
  char buf[4096];
  for (off_t at = 0;;) {
    // pread leaves the offset shared with fd_ alone, so later writes still append.
    const ssize_t n = pread(file_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

// The descriptor shares the file's offset: writes go on from the start again.
void StdoutCapture::clear() {
  std::fflush(nullptr);
  if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0)
    throw std::runtime_error("captured output cannot be emptied");
}

void StdoutCapture::restore() {
  if (saved_ >= 0) {
    // What is still buffered belongs to the capture, so it goes out before the descriptor is
    // switched back.
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }
  if (file_ >= 0) close(file_);
  file_ = -1;
}

std::string output_of(const std::function<void()>& f) {
  StdoutCapture capture;
  f();
  return capture.text();
}

}  // namespace fbrt::test
