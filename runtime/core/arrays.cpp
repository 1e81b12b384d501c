// Multi-dimensional arrays as trees of vectors, laid out depth first on the
// heap with no gaps, the heap pointer rounded up to 4 only at the end.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/heap.h"

namespace fbrt {

namespace {

struct Builder {
  const std::int32_t* sizes;
  std::int32_t ndims;
  std::int32_t code;
};

// Builds the vector of `level` into the slot at `slot`; false when the heap
// limit is reached or a size overflows.
bool build(const Builder& b, std::int32_t level, Addr slot) {
  const auto d = static_cast<std::uint32_t>(b.sizes[level]);
  const bool innermost = level == dseg.levmax;
  const std::uint64_t unit = (innermost && b.code == 1) ? 1 : (b.code == 8 ? 8 : 4);
  const std::uint64_t bytes = std::uint64_t{d} * unit;
  if (bytes > 0xFFFFFFFFu) return false;
  if (b.code == 8) poke32(slot + 4, 0x3FF00000);
  const Addr start = heapptr;
  if (!heap_take(static_cast<std::uint32_t>(bytes))) return false;
  poke32(slot, static_cast<std::int32_t>(start));
  if (innermost) return true;
  const std::uint32_t stride = b.code == 8 ? 8 : 4;
  for (std::uint32_t i = 0; i < d; ++i) {
    if (!build(b, level + 1, start + i * stride)) return false;
  }
  return true;
}

}  // namespace

}  // namespace fbrt

extern "C" fbrt::Addr mkarray(const std::int32_t* sizes, std::int32_t ndims,
                              std::int32_t sizecode, std::int32_t varpos) {
  using namespace fbrt;
  const Addr var = dseg.baseary + static_cast<std::uint32_t>(varpos);
  const Addr start = heapptr;
  dseg.baseadr = static_cast<Addr>(start);
  // Wrapping: a count of -2147483648 is refused below, not overflowed here.
  dseg.levmax = static_cast<std::int32_t>(static_cast<std::uint32_t>(ndims) - 1u);
  const Builder b{sizes, ndims, sizecode};
  bool ok = ndims >= 1 && build(b, 0, var);
  if (ok) {
    const Addr rounded = (heapptr + 3u) & ~3u;
    ok = rounded >= heapptr && rounded < dseg.heaphi;
    if (ok) heapptr = rounded;
  }
  if (!ok) {
    heapptr = start;
    poke32(var, 0);
    error(err::out_of_memory);
    return 0;
  }
  return static_cast<Addr>(peek32(var));
}
