// What a call writes to standard output (the cursor and clearing sequences,
// the failure messages of a mode switch), captured so that a unit test's own
// output stays clean and can be checked.
#pragma once

#include <functional>
#include <string>

namespace fbrt::test {

// Standard output (or standard error, descriptor 2) switched to an unnamed
// in-memory file for the object's lifetime. A file, not a pipe: a pipe nobody reads while the
// capture runs would block the writer once it is full. Throws std::runtime_error when it cannot.
class StdoutCapture {
 public:
  explicit StdoutCapture(int fd = 1);
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Everything written since the start or the last clear, including what
  // stdio still buffered.
  std::string text();
  // Throws away what was written so far.
  void clear();

 private:
  void restore();
  int fd_;
  int file_ = -1;
  int saved_ = -1;
};

// Runs f with standard output captured and returns what f wrote. Standard
// output is put back however f leaves, so a call that throws (an
// fbrt::Unwind) leaves the next capture working; what it wrote before
// throwing is thrown away with the file.
std::string output_of(const std::function<void()>& f);

}  // namespace fbrt::test
