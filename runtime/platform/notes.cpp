/*
 * Both forms of say() build the whole line in a stack buffer and hand it to descriptors::write_all
 * for descriptor 2.
 */
#include "platform/notes.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/descriptors.h"

namespace fbrt::notes {

namespace {

constexpr char kPrefix[] = "fbrt: ";
// The terminating zero is not counted, so text starts at index 6.
constexpr std::size_t kStart = sizeof kPrefix - 1;

}  // namespace

void say(const char* format, ...) {
  // A longer note is cut.
  char line[1024] = "fbrt: ";
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line + kStart, sizeof line - kStart, format, args);
  va_end(args);
  // The line's end takes the place of the terminating zero.
  std::size_t used = kStart;
  // vsnprintf returns the untruncated length: for 2000 it stored 1017 characters, so used becomes
  // 1023 and the newline fills the last byte.
  if (n > 0) used += std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - kStart - 1);
  line[used++] = '\n';
  // Text still buffered in stderr must come out before this direct write.
  std::fflush(stderr);
  descriptors::write_all(2, line, used);
}

void say(const SignalLine& text) {
  char line[kStart + sizeof(SignalLine) + 1];
  std::memcpy(line, kPrefix, kStart);
  std::memcpy(line + kStart, text.data(), text.size());
  line[kStart + text.size()] = '\n';
  descriptors::write_all(2, line, kStart + text.size() + 1);
}

}  // namespace fbrt::notes
