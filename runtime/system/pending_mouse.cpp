// Not yet built: no mouse.
#include <fbrt/intrinsics.h>

extern "C" {
void intr78() {}
fbrt::Addr intr86() { return 0; }
fbrt::Addr intr87() { return 0; }
}
