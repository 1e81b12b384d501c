// Not yet built: windows and highlighting of the graphics text device.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"

extern "C" {
void intr69(std::int32_t a) { fbrt::dseg.attrib = static_cast<std::uint32_t>(a); }
void intr70(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void intr71(std::int32_t, fbrt::Addr) {}
void intr72(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
}
