// In-process stand-ins for the terminal: standard input replaced by a pipe
// that the test types into or fills at once, and standard output captured
// around a call (support/stdout_of.h).
// Pipes answer FIONREAD like a terminal, so the key-waiting test and escape
// sequence decoding work on them; closing the typing end is end of input.
#pragma once

#include <string>
#include <string_view>

#include "support/stdout_of.h"

namespace fbrt::test {

// Replaces descriptor 0 with a new pipe holding `bytes`, its writing end
// closed: reads end with the end of input once the bytes are used up. Every
// byte is waiting before the first read, as a terminal delivers a key's
// whole sequence together. Throws std::runtime_error when it cannot.
void feed_stdin(std::string_view bytes);

// Standard input replaced by a pipe for the object's lifetime, and put back
// after it.
class FakeTerminal {
 public:
  FakeTerminal();
  ~FakeTerminal();
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // Everything typed is waiting at once, as a key's escape sequence is.
  void type(std::string_view bytes);
  void end_input();
  // A new pipe that holds `bytes` and then ends (feed_stdin).
  void feed(std::string_view bytes);

  // Runs f with standard output captured; returns what it wrote.
  static std::string output_of(const std::function<void()>& f) { return test::output_of(f); }

 private:
  int saved_in_ = -1;
  int typing_ = -1;
};

}  // namespace fbrt::test
