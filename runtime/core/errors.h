// Run-time errors, the trap mask, and leaving the application early.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fbrt {

// Thrown to leave the application at once; main catches it. Destructors of
// everything in between run.
struct Unwind {
  enum class To { shutdown, restart };
  To to = To::shutdown;
  std::int32_t result = 0;
};

inline constexpr std::array<std::string_view, 15> errmsg = {
    ": DIV BY 0",      ": OUT OF MEMORY", ": I/O",         ": BAD OPCODE",
    ": BAD INTRINSIC", ": DIV BY 0.0",    ": OVERFLOW",    ": UNDERFLOW",
    ": FIX OVERFLOW",  ": SQRT < 0.0",    ": LOG <= 0.0",  ": EXP OVERFLOW",
    ": OVERFLOW",      ": ATAN2(0.0,0.0)", ": VIDEO MODE",
};

inline constexpr const char* kReportHeading = "\a\r\nRUN-TIME ERROR ";

// Raises error n (1 to 15): records it in errnum and, when its trap bit is
// set, abandons the application. Otherwise returns to the caller, which then
// completes with its fallback.
void error(std::int32_t n);

// Writes the report of the pending error (shutdown calls it when errnum != 0).
void report_error();

}  // namespace fbrt
