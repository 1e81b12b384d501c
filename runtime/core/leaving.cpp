// Leaving the application early, and the rerun flag.
#include "core/leaving.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"

namespace fbrt {

namespace {

// The one place the application is left from: main catches it.
[[noreturn]] void unwind(Unwind::To to, std::int32_t result) { throw Unwind{to, result}; }

}  // namespace

void abandon(std::int32_t result) { unwind(Unwind::To::shutdown, result); }

}  // namespace fbrt

extern "C" {

void intr6() {
  fbrt::dseg.rerunf = -1;
  fbrt::unwind(fbrt::Unwind::To::restart, 0);
}

void intr16(std::int32_t result) { fbrt::abandon(result); }

std::int32_t intr19() { return fbrt::dseg.rerunf; }

void intr25(std::int32_t value) { fbrt::dseg.rerunf = value; }

}  // extern "C"
