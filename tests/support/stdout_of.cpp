/*
 * Captures what a function prints by pointing descriptor 1 at a temporary file and reading that
 * file afterwards.
 */
#include "support/stdout_of.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace fbrt::test {

namespace {

// Standard output switched to a temporary file for the capture's lifetime.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {
    // Text buffered earlier belongs to the real output, so it must leave before the switch.
    std::fflush(stdout);
    saved_ = dup(1);
    if (!file_ || saved_ < 0 || dup2(fileno(file_), 1) < 0) {
      // A constructor that throws gets no destructor call, so it cleans up itself.
      restore();
      throw std::runtime_error("standard output cannot be captured");
    }
  }
  ~Capture() { restore(); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Everything written so far, including what stdio still buffered.
  std::string text() {
    std::fflush(stdout);
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
      // pread leaves the file offset alone; descriptor 1 shares it and writes there.
      const ssize_t n = pread(fileno(file_), buf, sizeof buf, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return out;
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      // Flushed while descriptor 1 is still the file, or captured text would reach the real
      // output.
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  std::FILE* file_;
  int saved_ = -1;
};

}  // namespace

std::string output_of(const std::function<void()>& f) {
  Capture capture;
  f();
  return capture.text();
}

}  // namespace fbrt::test
