// Runs of pixel memory moved piece by piece, and the memory a screen needs.
#include "graphics/screen.h"

#include <algorithm>
#include <cstring>

#include "graphics/depth.h"

namespace fbrt {

std::uint32_t bytes_per_pixel(std::uint32_t depth) { return depth_class(depth).row_bytes; }

std::uint64_t drawable_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  return std::uint64_t{width} * height * depth_class(depth).widest_bytes;
}

void zero_bytes(Addr a, std::uint64_t bytes) {
  while (bytes != 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kPieceBytes));
    std::memset(ptr(a), 0, n);
    a += n;
    bytes -= n;
  }
}

void copy_bytes(Addr to, Addr from, std::uint64_t bytes) {
  while (bytes != 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kPieceBytes));
    std::memmove(ptr(to), ptr(from), n);
    to += n;
    from += n;
    bytes -= n;
  }
}

}  // namespace fbrt
