// The byte fill behind intr101, inline so that the horizontal lines of the
// line operation use it without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbrt {

// Single bytes up to a 16-byte boundary of the destination, then whole
// 16-byte blocks of the byte, as many as fit, stored by the C library's fill
// (the widest stores the machine has), then the bytes left over.
inline void fill_bytes(std::byte* d, std::uint8_t value, std::size_t n) {
  constexpr std::uintptr_t kBlock = 16;
  const auto v = static_cast<std::byte>(value);
  std::size_t head = (kBlock - reinterpret_cast<std::uintptr_t>(d) % kBlock) % kBlock;
  if (head > n) head = n;
  for (std::size_t i = 0; i < head; ++i) d[i] = v;
  d += head, n -= head;
  const std::size_t blocks = n / kBlock * kBlock;
  std::memset(d, value, blocks);
  d += blocks, n -= blocks;
  for (std::size_t i = 0; i < n; ++i) d[i] = v;
}

}  // namespace fbrt
