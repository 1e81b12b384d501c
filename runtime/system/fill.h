// The byte fill behind intr101, inline so that the horizontal lines of the
// line operation use it without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbrt {

// Only the bytes stored matter, not the order or width of the stores, so
// the whole run is one call of the C library's fill, whose widest aligned
// stores beat a loop of our own at both ends.
inline void fill_bytes(std::byte* d, std::uint8_t value, std::size_t n) {
  std::memset(d, value, n);
}

}  // namespace fbrt
