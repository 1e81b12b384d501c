// In-process stand-ins for the terminal: standard input replaced by a pipe
// that the test types into, and standard output captured around a call.
// Pipes answer FIONREAD like a terminal, so the key-waiting test and escape
// sequence decoding work on them; closing the typing end is end of input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace fbrt::test {

class FakeTerminal {
 public:
  FakeTerminal() {
    saved_in_ = dup(0);
    int fds[2];
    if (pipe(fds) == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      typing_ = fds[1];
    }
  }
  ~FakeTerminal() {
    end_input();
    dup2(saved_in_, 0);
    close(saved_in_);
  }
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // Everything typed is waiting at once, as a key's escape sequence is.
  void type(std::string_view bytes) {
    if (write(typing_, bytes.data(), bytes.size()) < 0) typing_ = -1;
  }

  void end_input() {
    if (typing_ >= 0) close(typing_);
    typing_ = -1;
  }

  // Runs f with standard output going into a pipe; returns what it wrote
  // (which must fit the pipe, 64 KiB).
  // Standard output is put back even when f throws.
  template <class F>
  static std::string output_of(F&& f) {
    std::fflush(stdout);
    const int saved = dup(1);
    int fds[2];
    if (pipe(fds) != 0) return "<no pipe>";
    dup2(fds[1], 1);
    close(fds[1]);
    struct Restore {
      int saved;
      ~Restore() {
        dup2(saved, 1);
        close(saved);
      }
    };
    try {
      Restore restore{saved};
      std::forward<F>(f)();
    } catch (...) {
      close(fds[0]);
      throw;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    return out;
  }

 private:
  int saved_in_ = -1;
  int typing_ = -1;
};

}  // namespace fbrt::test
