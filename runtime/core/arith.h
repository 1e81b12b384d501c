// Integer division used throughout the library.
#pragma once

#include <cstdint>

namespace fbrt {

struct UQuot {
  std::uint32_t quotient;
  std::uint32_t remainder;
};

// Unsigned division; error 1 for divisor 0 (fallback 0x7FFFFFFF remainder 0).
// Leaves remain alone.
UQuot udiv(std::uint32_t dividend, std::uint32_t divisor);

// Signed division truncating toward zero; the remainder goes to remain.
std::int32_t sdiv(std::int32_t dividend, std::int32_t divisor);

}  // namespace fbrt
