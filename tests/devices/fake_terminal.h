// In-process stand-ins for the terminal: standard input replaced by a pipe
// that the test types into, and standard output captured around a call
// (support/stdout_of.h).
// Pipes answer FIONREAD like a terminal, so the key-waiting test and escape
// sequence decoding work on them; closing the typing end is end of input.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/stdout_of.h"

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

  // Runs f with standard output captured; returns what it wrote.
  static std::string output_of(const std::function<void()>& f) { return test::output_of(f); }

 private:
  int saved_in_ = -1;
  int typing_ = -1;
};

}  // namespace fbrt::test
