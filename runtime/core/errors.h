// Run-time errors and the trap mask.
#pragma once

#include <fbrt/names.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/leaving.h"

namespace fbrt {

struct RunTimeError {
  err::Number number = err::none;
  std::string_view message;  // printed right after the number
};

inline constexpr std::array<RunTimeError, err::count> errmsg = {{
    {err::div_by_zero, ": DIV BY 0"},
    {err::out_of_memory, ": OUT OF MEMORY"},
    {err::io, ": I/O"},
    {err::bad_opcode, ": BAD OPCODE"},
    {err::bad_intrinsic, ": BAD INTRINSIC"},
    {err::real_div_by_zero, ": DIV BY 0.0"},
    {err::overflow, ": OVERFLOW"},
    {err::underflow, ": UNDERFLOW"},
    {err::fix_overflow, ": FIX OVERFLOW"},
    {err::sqrt_negative, ": SQRT < 0.0"},
    {err::log_not_positive, ": LOG <= 0.0"},
    {err::exp_overflow, ": EXP OVERFLOW"},
    {err::real_overflow, ": OVERFLOW"},
    {err::atan2_zero, ": ATAN2(0.0,0.0)"},
    {err::video_mode, ": VIDEO MODE"},
}};

// The report finds the message of error n in entry n - 1.
static_assert([] {
  for (std::size_t i = 0; i < errmsg.size(); ++i)
    if (errmsg[i].number != static_cast<std::int32_t>(i + 1)) return false;
  return true;
}());

inline constexpr const char* kReportHeading = "\a\r\nRUN-TIME ERROR ";

// Raises error n: records it in errnum and, when its trap bit is set,
// abandons the application (throws Unwind). Otherwise returns to the caller, which then
// completes with its fallback.
void error(err::Number n);

// Writes the report of the pending error (shutdown calls it when errnum != 0).
void report_error();

}  // namespace fbrt
