// The heap pointer accepts any value; nothing may then be handed out from
// below the heap, where the run state and the constants lie.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/dseg.h"
#include "core/heap.h"
#include "support/runstate.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;

struct Taker {
  const char* name;
  Addr (*take)();  // 0 when refused
};

const Taker kTakers[] = {
    {"intr3", [] { return intr3(16); }},
    {"intr46", [] { return static_cast<Addr>(intr46(2)); }},
    {"mkarray", [] { return fbrt::mkarray({4}, 4, 0); }},
    {"mkarray 2d",
     [] {
       return fbrt::mkarray({2, 3}, 8, 0);
     }},
};

TEST(HeapBounds, NothingIsHandedOutBelowTheHeap) {
  // The start of the run state, just below the heap, and the top of the
  // address space.
  const Addr below[] = {fbrt::addr(&dseg), fbrt::heaplo() - 8, 0xFFFFFFF0u};
  for (const Addr p : below) {
    for (const Taker& t : kTakers) {
      fbrt::test::fresh_run_state();
      intr17(0);
      // The frame of the procedure making the array lies in the heap.
      dseg.baseary = intr3(16);
      const fbrt::Dseg before = dseg;
      intr21(p);
      EXPECT_EQ(t.take(), 0u) << t.name << " at " << p;
      EXPECT_EQ(dseg.errnum, 2) << t.name << " at " << p;
      EXPECT_EQ(intr20(), p) << t.name << ": the refused request moved the heap pointer";
      fbrt::Dseg now = dseg;
      now.errnum = before.errnum;
      now.baseadr = before.baseadr;
      now.levmax = before.levmax;
      EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0) << t.name << " wrote the run state";
    }
  }
}

TEST(HeapBounds, GivingBackBelowTheHeapStillRefusesAndTheHeapRecovers) {
  fbrt::test::fresh_run_state();
  intr17(0);
  const Addr start = intr20();
  intr21(start - 4);
  EXPECT_EQ(intr3(8), 0u);
  intr21(start);
  EXPECT_EQ(intr3(8), start);
}

TEST(HeapBounds, ArraysWithNoDimensionsAreRefused) {
  const std::int32_t size = 4;
  for (const std::int32_t ndims : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    fbrt::test::fresh_run_state();
    intr17(0);
    dseg.baseary = intr3(16);
    const Addr before = intr20();
    EXPECT_EQ(mkarray(&size, ndims, 4, 0), 0u) << ndims;
    EXPECT_EQ(dseg.errnum, 2) << ndims;
    EXPECT_EQ(intr20(), before) << ndims;
  }
}

}  // namespace
