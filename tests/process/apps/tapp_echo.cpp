// Echoes edited lines: reads lines from the console device and writes each
// back after "> ". A line that starts with "." or the end of data ends the
// program; the exit status is the number of lines echoed. With the word
// "piped" it leaves out opening the device, which would throw away whatever a
// pipe already holds.
#include <fbrt/intrinsics.h>

namespace {
const unsigned char kPrompt[] = {'>', ' ' | 0x80};
const fbrt::Constant prompt(kPrompt, sizeof kPrompt);
}  // namespace

extern "C" std::int32_t progrm() {
  if (intr7(8) != 'p') intr13(0);
  for (std::int32_t lines = 0;; ++lines) {
    std::int32_t c = intr7(0);
    if (c == '.' || c == 26) return lines;
    intr12(0, prompt.addr());
    while (c != 13 && c != 26) {
      intr8(0, c);
      c = intr7(0);
    }
    intr9(0);
    if (c == 26) return lines + 1;
  }
}
