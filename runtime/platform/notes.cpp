#include "platform/notes.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "platform/descriptors.h"

namespace fbrt::notes {

void say(const char* format, ...) {
  // One write for the whole line, so that it stays whole beside another
  // process's output on the same terminal; a longer note is cut.
  constexpr char kPrefix[] = "fbrt: ";
  char line[1024] = "fbrt: ";
  constexpr std::size_t kStart = sizeof kPrefix - 1;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line + kStart, sizeof line - kStart, format, args);
  va_end(args);
  // The line's end takes the place of the terminating zero.
  std::size_t used = kStart;
  if (n > 0) used += std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - kStart - 1);
  line[used++] = '\n';
  std::fflush(stderr);
  descriptors::write_all(2, line, used);
}

}  // namespace fbrt::notes
