// Not yet built: these console intrinsics answer as if nothing were there.
#include <fbrt/intrinsics.h>

extern "C" {
std::int32_t intr10(std::int32_t) { return 0; }
std::int32_t intr26(std::int32_t) { return 0; }
void intr23(std::int32_t, std::int32_t) {}
std::int32_t intr33() { return 0; }
void intr75(std::int32_t) {}
std::int32_t intr76() { return 0; }
std::int32_t intr89() { return 0; }
std::int32_t intr93() { return 6; }
std::int32_t intr96(std::int32_t c) { return c; }
}
