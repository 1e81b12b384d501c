// A program that sees the public headers alone, as one built against the
// installed library does. At each depth class it draws the same points
// through intr41 called by name (which the header makes in the program's
// own code) and through the library's entry, and ends with 104 when both
// left the same pixels and pens, 1 otherwise.
#include "points_drawing.h"

namespace {

// The library's entry, through a pointer the compiler cannot see through.
void (*volatile entry)(fbrt_i32, fbrt_i32, fbrt_i32) = &intr41;

}  // namespace

extern "C" fbrt_i32 progrm() {
  bool same = true;
  for (const std::int32_t depth : {8, 24, 32, 16, 0}) {
    intr84(64, 48, depth);
    same = same && points::by_name() == points::draw(entry);
  }
  const fbrt_i32 end = intr45(3);
  return same ? end : 1;
}
