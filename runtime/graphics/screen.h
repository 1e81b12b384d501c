// What the drawing operations share about the mapped screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include <fbrt/memory.h>

namespace fbrt {

// Bytes per pixel of a depth class, by the test the clear and the block copy
// use: below 16 one byte, 16 two, above 16 four (class 24 runs on a 32-bit
// device).
inline constexpr std::uint32_t bytes_per_pixel(std::uint32_t depth) {
  return depth < 16 ? 1u : depth == 16 ? 2u : 4u;
}

// Bytes of pixel memory behind framebuf (0 before start-up).
std::size_t screen_bytes();

// Puts `framebuf` at a mapping of `bytes`, or when `framebuf` is 0 (the
// device refused) at scratch memory that no device shows. Then shortens the
// drawable height so that every drawable pixel lies inside the memory.
void place_screen(Addr framebuf, std::size_t bytes);

}  // namespace fbrt
