// The heap: one region with a pointer that moves up as storage is taken.
#pragma once

#include <fbrt/memory.h>

namespace fbrt {

extern Addr heapptr;

// Start of the heap region (the global frame starts here).
Addr heaplo();

// Puts the heap pointer at heaplo and the limit 64 MiB above it.
void reset_heap();

// Moves the heap pointer up by `bytes` (no rounding) when the result stays
// inside the heap; returns false and changes nothing otherwise.
bool heap_take(std::uint32_t bytes);

}  // namespace fbrt
