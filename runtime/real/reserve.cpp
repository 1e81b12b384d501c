// Storage for reals on the heap, handed out as a real vector slot.
#include <fbrt/intrinsics.h>

#include <cstdint>

#include "core/errors.h"
#include "core/heap.h"

namespace {

constexpr std::uint64_t kSlotHigh = std::uint64_t{0x3FF00000} << 32;

// More reals than this cannot be counted in a 32-bit byte count; the heap is
// far smaller anyway.
constexpr std::int32_t kMostReals = 0x1FFFFFFF;

}  // namespace

extern "C" {

fbrt::RealSlot intr46(std::int32_t n) {
  const fbrt::Addr start = fbrt::host.heapptr;
  // A negative count would move the heap pointer down over storage that is
  // still in use, so it is refused like a reservation that does not fit.
  if (n < 0 || n > kMostReals || !fbrt::heap_take(8u * static_cast<std::uint32_t>(n))) {
    fbrt::error(fbrt::err::out_of_memory);
    return kSlotHigh;
  }
  return kSlotHigh | start;
}

}  // extern "C"
