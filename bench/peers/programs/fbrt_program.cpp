// The whole-program workload through fbrt: the clock's mode, one point, back
// to the start-up screen. "!" is written once the point reads back ("%" if it does not).
#include <fbrt/intrinsics.h>

extern "C" std::int32_t progrm() {
  intr45(0x101);
  intr41(320, 240, 15);
  intr8(0, intr44(320, 240) == 15 ? '!' : '%');
  return intr45(3);
}
