// Integer output on the current device (nowdev).
#pragma once

#include <cstdint>

namespace fbrt {

void intout(std::int32_t value);    // signed decimal, no padding
void numout(std::uint32_t value);   // unsigned decimal
void hex8out(std::uint32_t value);  // exactly 8 upper-case hex digits

}  // namespace fbrt
