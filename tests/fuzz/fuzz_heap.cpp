// Arrays of arbitrary sizes, dimensions and size codes, mixed with heap
// reservations, heap pointer moves, reals and system blocks. The heap must
// stay inside its region: a built array holds exactly the bytes its sizes
// ask for, every vector lies in it, and a refused one leaves the heap pointer
// where it was.
//
// Input: operations, each an operation byte and its arguments.
#include <fbrt/intrinsics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/window.h"
#include "harness.h"
#include "support/runstate.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;
using fbrt::fuzz::check;

struct Shape {
  std::vector<std::int32_t> sizes;
  std::int32_t code = 4;
};

std::uint64_t unit(const Shape& s, std::size_t level) {
  if (level + 1 == s.sizes.size() && s.code == 1) return 1;
  return s.code == 8 ? 8 : 4;
}

// Bytes the whole tree takes, or more than 2^32 when it cannot fit.
std::uint64_t tree_bytes(const Shape& s) {
  std::uint64_t vectors = 1, total = 0;
  for (std::size_t level = 0; level < s.sizes.size(); ++level) {
    const std::uint64_t d = static_cast<std::uint32_t>(s.sizes[level]);
    total += vectors * d * unit(s, level);
    if (total > 0xFFFFFFFFull) return total;
    vectors *= d;
    if (vectors == 0) break;
  }
  return total;
}

// Walks the tree: every vector lies in [lo, hi); returns the vectors seen,
// stopping early after `budget` of them.
void walk(const Shape& s, std::size_t level, Addr slot, Addr lo, Addr hi, std::uint64_t& budget) {
  if (budget == 0) return;
  --budget;
  const auto d = static_cast<std::uint32_t>(s.sizes[level]);
  const auto a = static_cast<Addr>(fbrt::peek32(slot));
  if (s.code == 8)
    check(static_cast<std::uint32_t>(fbrt::peek32(slot + 4)) == 0x3FF00000u, "real slot high word");
  check(a >= lo && std::uint64_t{a} + d * unit(s, level) <= hi, "vector outside the array");
  if (level + 1 == s.sizes.size()) return;
  const std::uint32_t stride = s.code == 8 ? 8 : 4;
  for (std::uint32_t i = 0; i < d && budget; ++i)
    walk(s, level + 1, a + i * stride, lo, hi, budget);
}

void array(fbrt::fuzz::Reader& in) {
  Shape s;
  // Counts below 1 of any size; above, as many as the sizes given.
  const std::int32_t ndims = (in.u8() & 0x40) ? std::min(in.i32(), 0) : in.in(-1, 6);
  for (std::int32_t i = 0; i < std::max(ndims, 1); ++i) {
    // Mostly small sizes; sometimes a 32-bit value too large for the heap
    // (negative ones included), which must be refused before anything is
    // built below it.
    const std::uint8_t kind = in.u8();
    s.sizes.push_back((kind & 7) == 0 ? in.i32() | 0x10000000 : in.in(0, kind & 8 ? 600 : 12));
  }
  const std::uint8_t codes[] = {1, 4, 8, 2};
  s.code = (in.u8() & 0x80) ? in.i32() : codes[in.u8() & 3];
  const Addr frame = fbrt::frame_enter(64);
  if (frame == 0) return;
  const std::int32_t varpos = in.in(0, 7) * 8;
  const Addr start = fbrt::host.heapptr;
  const Addr result = mkarray(s.sizes.data(), ndims, s.code, varpos);
  const Addr var = frame + static_cast<Addr>(varpos);
  const std::uint64_t bytes = tree_bytes(s);
  const std::uint64_t room = dseg.heaphi - start;
  const bool fits = ndims >= 1 && ((bytes + 3) & ~3ull) < room;
  check((result != 0) == fits, "array built or refused against its size");
  check(static_cast<Addr>(fbrt::peek32(var)) == result, "array variable differs from the result");
  if (!fits) {
    check(fbrt::host.heapptr == start, "refused array moved the heap pointer");
    return;
  }
  check(fbrt::host.heapptr == start + ((bytes + 3) & ~3ull), "array took other than its bytes");
  std::uint64_t budget = 20000;
  walk(s, 0, var, start, fbrt::host.heapptr, budget);
}

void operation(fbrt::fuzz::Reader& in) {
  switch (in.u8() % 6) {
    case 0:
      array(in);
      break;
    case 1: {
      const Addr before = fbrt::host.heapptr;
      const std::int32_t n = in.u8() & 1 ? in.i32() : in.in(-64, 1 << 20);
      const Addr a = intr3(n);
      if (a != 0)
        check(a == before && a >= fbrt::heaplo(), "reservation outside the heap");
      else
        check(fbrt::host.heapptr == before, "refused reservation moved the heap pointer");
      break;
    }
    case 2: {
      // Any value is accepted; what follows must then refuse to hand out
      // storage outside the heap.
      const std::uint8_t kind = in.u8();
      intr21(kind & 1 ? static_cast<Addr>(in.i32())
                      : fbrt::heaplo() + static_cast<Addr>(in.in(0, 1 << 20)) * 4);
      break;
    }
    case 3: {
      const Addr before = fbrt::host.heapptr;
      const fbrt::RealSlot slot = intr46(in.u8() & 1 ? in.i32() : in.in(-4, 1 << 16));
      const auto a = static_cast<Addr>(slot);
      check(slot >> 32 == 0x3FF00000u, "real slot high word");
      if (a != 0)
        check(a == before && a >= fbrt::heaplo() && fbrt::host.heapptr < dseg.heaphi,
              "reals outside the heap");
      break;
    }
    case 4: {
      const Addr b = intr73(in.u8() & 1 ? in.i32() : in.in(0, 1 << 16));
      if (b != 0) {
        check(b >= fbrt::window::kBlocksLo, "system block outside its region");
        intr74(b);
      }
      break;
    }
    default:
      intr74(static_cast<Addr>(in.i32()));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  fbrt::test::fresh_run_state();
  intr17(0);
  const fbrt::Dseg before = dseg;
  for (int n = 0; n < 16 && !in.empty(); ++n) {
    operation(in);
    // The run state below the heap changes only in the fields these
    // operations own.
    fbrt::Dseg now = dseg;
    now.errnum = before.errnum;
    now.baseary = before.baseary;
    now.baseadr = before.baseadr;
    now.levmax = before.levmax;
    std::memcpy(now.buildsave, before.buildsave, sizeof now.buildsave);
    check(std::memcmp(&now, &before, sizeof now) == 0, "run state overwritten");
  }
  return 0;
}
