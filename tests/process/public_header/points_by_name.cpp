// The program's own calls of intr41, by name: the only code of the test
// whose symbols are looked at, so nothing here takes intr41's address.
#include "points_drawing.h"

namespace points {

Drawn by_name() {
  return draw([](fbrt_i32 x, fbrt_i32 y, fbrt_i32 c) { intr41(x, y, c); });
}

}  // namespace points
