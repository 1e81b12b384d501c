// Test application for the file device. The command-line words, read from
// device 8, are a scenario and its file names:
//   copy IN OUT N   copies N bytes in buffered mode, then expects end of file
//   rewind IN OUT   reads and writes a little, restarts, and carries on
//   fd0             reads and writes device 3 with nothing attached
#include <fbrt/intrinsics.h>

#include <string>

#include "command_line.h"

namespace {

// The next word as a zero-terminated text in the heap.
fbrt::Addr name() {
  const std::string w = testapp::word();
  const fbrt::Addr a = intr3(static_cast<fbrt_i32>(w.size() / 4 + 1));
  for (std::size_t i = 0; i <= w.size(); ++i)
    fbrt::poke8(a + static_cast<fbrt::Addr>(i), i < w.size() ? w[i] : 0);
  return a;
}

fbrt_i32 copy() {
  const fbrt_i32 in = intr29(name(), 0);
  const fbrt_i32 out = intr29(name(), 1);
  const long n = std::stol(testapp::word());
  intr24(in, 'I');
  intr24(out, 'O');
  intr13(3);
  intr14(3);
  for (long i = 0; i < n; ++i) intr8(3, intr7(3));
  const bool at_end = intr7(3) == 26;
  intr15(3);
  intr32(out);
  intr32(in);
  return at_end ? 0 : 1;
}

// First run: takes two characters of IN (buffered) to device 0 and writes
// "xyz" to OUT (unbuffered), then restarts. The restart rewinds both sides
// and empties the input buffer, so the second run finds IN from its first
// byte and overwrites the start of OUT.
fbrt_i32 rewind() {
  if (intr19() == 0) {
    intr24(intr29(name(), 0), 'I');
    intr24(intr29(name(), 1), 'o');
    intr13(3);
    intr14(3);
    intr8(0, intr7(3));
    intr8(0, intr7(3));
    intr8(3, 'x');
    intr8(3, 'y');
    intr8(3, 'z');
    intr6();
  }
  intr8(0, '|');
  for (fbrt_i32 c; (c = intr7(3)) != 26;) intr8(0, c);
  intr8(3, '1');
  return 0;
}

fbrt_i32 fd0() {
  intr8(3, '<');
  intr8(3, intr7(3));
  intr8(3, '>');
  return 0;
}

}  // namespace

extern "C" fbrt_i32 progrm() {
  fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "copy") return copy();
  if (w == "rewind") return rewind();
  if (w == "fd0") return fd0();
  return 100;
}
