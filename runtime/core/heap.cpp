#include "core/heap.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/window.h"

namespace fbrt {

Addr heaplo() { return window::heaplo(); }

void reset_heap() {
  host.heapptr = heaplo();
  dseg.baseary = host.heapptr;
  dseg.heaphi = host.heapptr + window::kHeapBytes;
}

// intr21 accepts any pointer; storage below heaplo is the library's run state
// and constants, so nothing is handed out from there.
bool heap_take(std::uint32_t bytes) {
  const Addr next = host.heapptr + bytes;
  if (host.heapptr < heaplo() || next < host.heapptr || next >= dseg.heaphi) return false;
  host.heapptr = next;
  return true;
}

Addr reserve(std::int32_t n) {
  const Addr start = host.heapptr;
  const Addr next = (host.heapptr + static_cast<std::uint32_t>(n) + 3u) & ~3u;
  // A small negative n gives storage back; but nothing may be handed out at or
  // beyond the limit, nor below the heap's start, where the library's own
  // run state lies.
  if (next >= dseg.heaphi || next < heaplo() || start < heaplo()) {
    error(err::out_of_memory);
    return 0;
  }
  host.heapptr = next;
  return start;
}

Addr frame_enter(std::int32_t bytes) {
  dseg.baseary = host.heapptr;
  return reserve(bytes);
}

}  // namespace fbrt

extern "C" {

fbrt::Addr intr3(std::int32_t n) { return fbrt::reserve(n); }

std::int32_t intr18() { return static_cast<std::int32_t>(fbrt::dseg.heaphi - fbrt::host.heapptr); }

fbrt::Addr intr20() { return fbrt::host.heapptr; }

void intr21(fbrt::Addr p) { fbrt::host.heapptr = p; }

fbrt::Addr intr73(std::int32_t n) {
  const fbrt::Addr a = fbrt::window::block_alloc(static_cast<std::uint32_t>(n));
  if (a == 0) fbrt::error(fbrt::err::out_of_memory);
  return a;
}

void intr74(fbrt::Addr block) { fbrt::window::block_free(block); }

}  // extern "C"
