// A program that defines main instead of progrm, as a newcomer might: it
// links, and its main calls the intrinsics of a library that never started.
#include <fbrt/intrinsics.h>

int main() {
  intr45(0x101);
  intr41(10, 10, 15);
  return intr45(3);
}
