// 32-bit integers as the run state and the intrinsics have them: two's
// complement, wrapping silently. Signed overflow is undefined in C++, so every
// sum, difference or product of such values that may leave the range is
// computed here, in unsigned arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbrt {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// -2147483648 stays itself.
constexpr std::int32_t wrap_neg(std::int32_t a) noexcept {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// The element of a buffer that an index kept in the run-state record names.
// Such an index lies in application memory and may hold any value, so it
// reaches the buffer only reduced to the buffer's size (a power of two):
// whatever the application wrote there, no byte outside the buffer is read
// or written.
template <class T, std::size_t N>
constexpr T& within(T (&buffer)[N], std::int32_t index) noexcept {
  static_assert(N != 0 && (N & (N - 1)) == 0, "a ring index wraps at a power of two");
  return buffer[static_cast<std::uint32_t>(index) & (N - 1)];
}

}  // namespace fbrt
