// In-process test helpers: the run state as a fresh process has it.
#pragma once

#include "core/dseg.h"

namespace fbrt::test {

// Puts the run state, the heap and the trap mask as start-up leaves them just
// before the application is entered (errors abort; heap empty).
void fresh_run_state();

}  // namespace fbrt::test
