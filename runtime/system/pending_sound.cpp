// Not yet built: sound is silent.
#include <fbrt/intrinsics.h>

extern "C" {
std::int32_t intr39(std::int32_t, std::int32_t, std::int32_t) { return 0; }
fbrt::Addr intr103(fbrt::Addr name) { return name; }
}
