#include "core/heap.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/window.h"

namespace fbrt {

Addr heapptr = 0;

Addr heaplo() { return window::heaplo(); }

void reset_heap() {
  heapptr = heaplo();
  dseg.baseary = heapptr;
  dseg.heaphi = heapptr + window::kHeapBytes;
}

// intr21 accepts any pointer; storage below heaplo is the library's run state
// and constants, so nothing is handed out from there.
bool heap_take(std::uint32_t bytes) {
  const Addr next = heapptr + bytes;
  if (heapptr < heaplo() || next < heapptr || next >= dseg.heaphi) return false;
  heapptr = next;
  return true;
}

Addr frame_enter(std::int32_t bytes) {
  dseg.baseary = heapptr;
  return intr3(bytes);
}

}  // namespace fbrt

extern "C" {

fbrt::Addr intr3(std::int32_t n) {
  using namespace fbrt;
  const Addr start = heapptr;
  const Addr next = (heapptr + static_cast<std::uint32_t>(n) + 3u) & ~3u;
  // A small negative n gives storage back; but nothing may be handed out at or
  // beyond the limit, nor below the heap's start, where the library's own
  // run state lies.
  if (next >= dseg.heaphi || next < heaplo() || start < heaplo()) {
    error(err::out_of_memory);
    return 0;
  }
  heapptr = next;
  return start;
}

std::int32_t intr18() { return static_cast<std::int32_t>(fbrt::dseg.heaphi - fbrt::heapptr); }

fbrt::Addr intr20() { return fbrt::heapptr; }

void intr21(fbrt::Addr p) { fbrt::heapptr = p; }

fbrt::Addr intr73(std::int32_t n) {
  const fbrt::Addr a = fbrt::window::block_alloc(static_cast<std::uint32_t>(n));
  if (a == 0) fbrt::error(fbrt::err::out_of_memory);
  return a;
}

void intr74(fbrt::Addr block) { fbrt::window::block_free(block); }

}  // extern "C"
