// The application's options, seen before the library starts: progopt, which
// only a program with options of its own defines. Without one, this weak
// reference is null and the library starts as it always does.
#include <fbrt/intrinsics.h>

#include "lifecycle/steps.h"

extern "C" fbrt_i32 progopt(fbrt_i32 argc, char** argv) __attribute__((weak));

namespace fbrt::lifecycle {

int read_options(int argc, char** argv) {
  if (progopt == nullptr) return -1;
  const std::int32_t status = progopt(argc, argv);
  return status < 0 ? -1 : status;
}

}  // namespace fbrt::lifecycle
