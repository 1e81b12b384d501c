// Not yet built: the mouse.
#include <fbrt/intrinsics.h>

extern "C" {
std::int32_t intr85() { return 0; }
void intr77(std::int32_t) {}
}
