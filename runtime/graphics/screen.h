// What the drawing operations share about the mapped screen.
#pragma once

#include <fbrt/memory.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/output.h"

namespace fbrt {

// Bytes per pixel of a row at a depth: below 16 one byte, 16 two, above 16
// four (class 24 runs on a 32-bit device).
std::uint32_t bytes_per_pixel(std::uint32_t depth);

// Clears page 0 to zero bytes, row by row at the device's line length, and
// puts the pen at (0, 0).
void clear_page0();

// Bytes of pixel memory behind framebuf (0 before start-up).
std::size_t screen_bytes();

// Puts `framebuf` at the screen the display gives, or when its address is 0
// (the device refused) at scratch memory that no device shows; chooses the
// depth class of dseg.scrdepth for drawing. Then shortens the drawable
// height so that every drawable pixel lies inside the memory, at the widest
// store any operation makes there.
void place_screen(const display::Mapped& screen);

// The bytes a device of the given geometry and bits per pixel needs behind
// every pixel that drawing accepts; 0 below 8 bits per pixel.
std::uint64_t drawable_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t depth);

// Runs of pixel memory are as long as the run-state fields make them, which
// the application can set to reach 2^32 pixels. Moved in pieces of at most
// 1 MiB, each starting at its own 32-bit address, no byte lands further
// than that past the 4 GiB the application addresses, which is still inside
// the window.
inline constexpr std::uint32_t kPieceBytes = 1u << 20;

// Sets `bytes` bytes from `a` to zero, piece by piece.
void zero_bytes(Addr a, std::uint64_t bytes);

// The same, writing only the pages that hold anything but zeros.
void zero_changed_pages(Addr a, std::uint64_t bytes);

struct DepthClass;
// What place_screen calls for the screen it has just placed: chooses the
// screen's depth class and notes that its memory is newly mapped.
const DepthClass& new_screen();

// True once after new_screen, when the new screen's memory reads as cheaply
// as it is written: its first clear then writes only the pages that need it
// (see screen.cpp).
bool first_clear_reads_first();

// Copies `bytes` bytes from `from` to `to` in the same pieces. A row of a
// real screen is one piece: that copy is made here, inline, as one call of
// the C library's move.
void copy_pieces(Addr to, Addr from, std::uint64_t bytes);
inline void copy_bytes(Addr to, Addr from, std::uint64_t bytes) {
  if (bytes <= kPieceBytes) [[likely]]
    return static_cast<void>(std::memmove(ptr(to), ptr(from), static_cast<std::size_t>(bytes)));
  copy_pieces(to, from, bytes);
}

}  // namespace fbrt
