// The heap: one region with a pointer that moves up as storage is taken.
#pragma once

#include <fbrt/memory.h>

#include "core/host_state.h"

namespace fbrt {

// Start of the heap region (the global frame starts here).
Addr heaplo();

// Puts the heap pointer at heaplo and the limit 64 MiB above it.
void reset_heap();

// Reserves `bytes` (rounded up to 4) and returns their address; error 2 and
// 0 when the heap would reach its limit or move below its start.
Addr reserve(std::int32_t bytes);

// Moves the heap pointer up by `bytes` (no rounding) when the result stays
// inside the heap; returns false and changes nothing otherwise.
bool heap_take(std::uint32_t bytes);

}  // namespace fbrt
