// Multi-dimensional arrays as trees of vectors, laid out depth first on the
// heap with no gaps, the heap pointer rounded up to 4 only at the end.
#include <fbrt/intrinsics.h>

#include <new>
#include <vector>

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

// Slots of a pointer vector whose sub-arrays are still to be built, for
// children at `level`.
struct Pending {
  std::int32_t level;
  Addr next;
  Addr end;
};

// Builds the whole tree into `var`, depth first: a vector, then the whole
// sub-array of each of its slots in index order. The slots still to fill
// are kept in a list rather than on the machine stack, which an array of a
// million dimensions would overflow; only pointer vectors of two or more
// slots add to it. False when the heap limit is reached or a size
// overflows.
bool build(const Builder& b, Addr var) {
  const std::uint32_t stride = b.code == 8 ? 8 : 4;
  std::vector<Pending> pending;
  std::int32_t level = 0;
  Addr slot = var;
  for (;;) {
    const auto d = static_cast<std::uint32_t>(b.sizes[level]);
    const bool innermost = level == dseg.levmax;
    const std::uint64_t unit = (innermost && b.code == 1) ? 1 : stride;
    const std::uint64_t bytes = std::uint64_t{d} * unit;
    if (bytes > 0xFFFFFFFFu) return false;
    if (b.code == 8) poke32(slot + 4, 0x3FF00000);
    const Addr start = host.heapptr;
    if (!heap_take(static_cast<std::uint32_t>(bytes))) return false;
    poke32(slot, static_cast<std::int32_t>(start));
    if (!innermost && d > 0) {
      // The vector fits below heaphi, so its end does not wrap.
      if (d > 1) pending.push_back({level + 1, start + stride, start + static_cast<Addr>(bytes)});
      ++level;
      slot = start;
      continue;
    }
    if (pending.empty()) return true;
    Pending& p = pending.back();
    level = p.level;
    slot = p.next;
    p.next += stride;
    if (p.next == p.end) pending.pop_back();
  }
}

bool build_or_refuse(const Builder& b, Addr var) {
  try {
    return build(b, var);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

}  // namespace fbrt

extern "C" fbrt::Addr mkarray(const std::int32_t* sizes, std::int32_t ndims, std::int32_t sizecode,
                              std::int32_t varpos) {
  using namespace fbrt;
  const Addr var = dseg.baseary + static_cast<std::uint32_t>(varpos);
  const Addr start = host.heapptr;
  dseg.baseadr = static_cast<Addr>(start);
  // Wrapping: a count of -2147483648 is refused below, not overflowed here.
  dseg.levmax = static_cast<std::int32_t>(static_cast<std::uint32_t>(ndims) - 1u);
  const Builder b{sizes, ndims, sizecode};
  bool ok = ndims >= 1 && build_or_refuse(b, var);
  if (ok) {
    const Addr rounded = (host.heapptr + 3u) & ~3u;
    ok = rounded >= host.heapptr && rounded < dseg.heaphi;
    if (ok) host.heapptr = rounded;
  }
  if (!ok) {
    host.heapptr = start;
    poke32(var, 0);
    error(err::out_of_memory);
    return 0;
  }
  return static_cast<Addr>(peek32(var));
}
