// Leaving the application early: the exception main catches, and abandoning.
#pragma once

#include <cstdint>

namespace fbrt {

// Thrown to leave the application at once; main catches it. Destructors of
// everything in between run.
struct Unwind {
  enum class To { shutdown, restart };
  To to = To::shutdown;
  std::int32_t result = 0;
};

// Abandons the application and goes on with shutdown as if it had returned
// `result` (the abort intrinsic, and a Ctrl-C read while the policy aborts).
[[noreturn]] void abandon(std::int32_t result);

}  // namespace fbrt
