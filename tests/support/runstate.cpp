/*
 * Resets the run state, trap mask, error number and heap together.
 */
#include "support/runstate.h"

#include "core/heap.h"

namespace fbrt::test {

void fresh_run_state() {
  reset_run_state();
  dseg.traps = ~0u;
  dseg.errnum = 0;
  reset_heap();
}

}  // namespace fbrt::test
