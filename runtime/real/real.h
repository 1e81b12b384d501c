// Real numbers: the constants and the text routines shared by the real-number
// intrinsics.
#pragma once

#include <cfloat>
#include <cstdint>

// The digits read and written must be the same on every host: every operation
// has to round to double at once, never to a wider intermediate format.
static_assert(FLT_EVAL_METHOD == 0, "real arithmetic needs plain double evaluation");

namespace fbrt {

inline constexpr double f10_0 = 10.0;
inline constexpr double f1000_0 = 1000.0;
inline constexpr double f1_0 = 1.0;
inline constexpr double f0_0 = 0.0;

// Reads a real written in decimal from the current device.
double flin();

// Writes x to the current device in the notation chosen by form1 and form2.
void flout(double x);

}  // namespace fbrt
