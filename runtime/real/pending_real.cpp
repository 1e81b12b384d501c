// Not yet built: real numbers.
#include <fbrt/intrinsics.h>

extern "C" {
// Reserves nothing: the count is ignored and the slot is 0.
fbrt::RealSlot intr46(std::int32_t) { return 0; }
double intr47(std::int32_t) { return 0; }
void intr48(std::int32_t, double) {}
// Exact, since a double holds every 32-bit integer.
double intr49(std::int32_t i) { return i; }
std::int32_t intr50(double) { return 0; }
double intr51(double x) { return x; }
void intr52(std::int32_t, std::int32_t) {}
double intr53(double x) { return x; }
double intr54(double x) { return x; }
double intr55(double x) { return x; }
double intr56(double x) { return x; }
// The second operand is ignored here and in intr58, so intr57(6, 3) gives 6.
double intr57(double y, double) { return y; }
double intr58(double a, double) { return a; }
double intr59(double x) { return x; }
double intr60(double x) { return x; }
double intr61(double x) { return x; }
double intr62(double x) { return x; }
double intr63(double x) { return x; }
}
