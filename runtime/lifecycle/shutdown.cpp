// Shutdown: the application's result kept in the first word of the global
// frame, the console put back (endings.cpp), the result as the exit status.
#include <fbrt/intrinsics.h>

#include "core/heap.h"
#include "lifecycle/steps.h"

namespace fbrt::lifecycle {

int shut_down(std::int32_t result) {
  poke32(heaplo(), result);
  end(Ending::shutdown);
  return peek32(heaplo());
}

}  // namespace fbrt::lifecycle
