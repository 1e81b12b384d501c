#include "support/stdout_of.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace fbrt::test {

StdoutCapture::StdoutCapture() : file_(memfd_create("captured-stdout", MFD_CLOEXEC)) {
  std::fflush(stdout);
  saved_ = dup(1);
  if (file_ < 0 || saved_ < 0 || dup2(file_, 1) < 0) {
    restore();
    throw std::runtime_error("standard output cannot be captured");
  }
}

StdoutCapture::~StdoutCapture() { restore(); }

std::string StdoutCapture::text() {
  std::fflush(stdout);
  std::string out;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(file_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

// Descriptor 1 shares the file's offset: writes go on from the start again.
void StdoutCapture::clear() {
  std::fflush(stdout);
  if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0)
    throw std::runtime_error("captured output cannot be emptied");
}

void StdoutCapture::restore() {
  if (saved_ >= 0) {
    std::fflush(stdout);
    dup2(saved_, 1);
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
