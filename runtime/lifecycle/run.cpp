/*
 * Runs the application between one start-up and one shutdown, looping only when an Unwind asks for
 * a restart.
 */
#include "lifecycle/run.h"

#include "core/errors.h"
#include "lifecycle/steps.h"

namespace fbrt {

int run(int argc, char** argv) {
  if (const int status = lifecycle::read_options(argc, argv); status >= 0) return status;
  lifecycle::start_up(argc, argv);
  std::int32_t result = 0;
  for (;;) {
    try {
      result = lifecycle::start_application(argc, argv);
    } catch (const Unwind& u) {
      // Skips the break below, so start_application runs again without a second start_up.
      if (u.to == Unwind::To::restart) continue;
      result = u.result;
    }
    break;
  }
  return lifecycle::shut_down(result);
}

}  // namespace fbrt
