#include "support/fake_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace fbrt::test {

namespace {

// Descriptor 0 becomes the reading end of a new pipe; returns the writing
// end.
int pipe_on_stdin(std::size_t room) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("no pipe for standard input");
  // A pipe holds 64 KiB unless asked for more; the writer must never block.
  if (room > 65536) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(room));
  dup2(fds[0], 0);
  close(fds[0]);
  return fds[1];
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void feed_stdin(std::string_view bytes) {
  const int w = pipe_on_stdin(bytes.size());
  const bool written = write_all(w, bytes);
  close(w);
  if (!written) throw std::runtime_error("standard input cannot hold the bytes fed to it");
}

FakeTerminal::FakeTerminal() : saved_in_(dup(0)), typing_(pipe_on_stdin(0)) {}

FakeTerminal::~FakeTerminal() {
  end_input();
  dup2(saved_in_, 0);
  close(saved_in_);
}

void FakeTerminal::type(std::string_view bytes) {
  if (typing_ >= 0 && !write_all(typing_, bytes)) end_input();
}

void FakeTerminal::end_input() {
  if (typing_ >= 0) close(typing_);
  typing_ = -1;
}

void FakeTerminal::feed(std::string_view bytes) {
  end_input();
  feed_stdin(bytes);
}

}  // namespace fbrt::test
