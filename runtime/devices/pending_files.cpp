// Not yet built: the file intrinsics.
#include <fbrt/intrinsics.h>

extern "C" {
std::int32_t intr29(fbrt::Addr, std::int32_t) { return -1; }
void intr24(std::int32_t, std::int32_t) {}
void intr32(std::int32_t) {}
}
