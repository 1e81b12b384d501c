// Not yet built: video modes, lines, palette and block copies.
#include <fbrt/intrinsics.h>

extern "C" {
// None of these operations changes any state: each ignores its arguments, except that intr45 hands
// its mode back unchanged. intr97 yields address 0, and the others that return a value answer -1,
// as for a refused request.
std::int32_t intr45(std::int32_t mode) { return mode; }
void intr84(std::int32_t, std::int32_t, std::int32_t) {}
fbrt::Addr intr97() { return 0; }
std::int32_t intr98() { return -1; }
std::int32_t intr99(std::int32_t) { return -1; }
void intr40() {}
void intr42(std::int32_t, std::int32_t, std::int32_t) {}
std::int32_t intr90(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return -1; }
void intr81(std::int32_t, std::int32_t, std::int32_t, std::int32_t, fbrt::Addr, std::int32_t) {}
void intr100(fbrt::Addr, fbrt::Addr, std::uint32_t) {}
void intr101(fbrt::Addr, std::int32_t, std::uint32_t) {}
std::int32_t intr102(std::int32_t) { return -1; }
}
