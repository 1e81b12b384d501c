/*
 * Checks the heap as a pointer that moves up on reservation and can be set back, the arrays built
 * on it, and the separate system blocks. Sizes are rounded up to four bytes, and a request that
 * would reach the upper limit is refused with error 2, leaving the pointer where it was. Tests
 * that expect a refusal to return call intr17(0) first, since the error otherwise unwinds.
 */
#include "core/heap.h"

#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "support/runstate.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_F(Heap, FreshHeapAndReservations) {
  EXPECT_EQ(intr18(), 67108864);
  const Addr p = intr20();
  EXPECT_EQ(p, fbrt::heaplo());
  EXPECT_EQ(intr3(0), p);
  EXPECT_EQ(intr20(), p);
  EXPECT_EQ(intr3(1), p);
  EXPECT_EQ(intr20(), p + 4);
  // Five bytes take eight, so the pointer goes from p + 4 to p + 12.
  EXPECT_EQ(intr3(5), p + 4);
  EXPECT_EQ(intr20(), p + 12);
  // Setting the pointer back to p releases everything reserved above it in one step.
  intr21(p);
  EXPECT_EQ(intr18(), 67108864);
}

TEST_F(Heap, HeapIsZeroFilledAndWritable) {
  const Addr p = intr3(64);
  for (Addr a = p; a < p + 64; ++a) EXPECT_EQ(fbrt::peek8(a), 0);
  fbrt::poke32(p, 0x12345678);
  EXPECT_EQ(fbrt::peek32(p), 0x12345678);
}

TEST_F(Heap, ReachingTheLimitExactlyIsError2) {
  intr17(0);
  const Addr p = intr20();
  // The new pointer must stay below the limit, so the full 67108864 bytes are refused while
  // 67108860 fit. The 4 bytes then left cannot serve even intr3(1), which rounds up to 4.
  EXPECT_EQ(intr3(67108864), 0u);
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr20(), p);
  EXPECT_NE(intr3(67108860), 0u);
  EXPECT_EQ(intr18(), 4);
  EXPECT_EQ(intr3(1), 0u);
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr18(), 4);
}

TEST_F(Heap, Error2AbortsByDefault) { EXPECT_THROW(intr3(0x7FFFFFFF), fbrt::Unwind); }

TEST_F(Heap, SmallNegativeReservationGivesBackButNeverBelowTheStart) {
  intr17(0);
  const Addr p = intr20();
  intr3(40);
  // The old pointer is returned even when giving back. A further -64 would lead to p - 32, below
  // the start, so it is refused.
  EXPECT_EQ(intr3(-8), p + 40);
  EXPECT_EQ(intr20(), p + 32);
  EXPECT_EQ(intr3(-64), 0u);
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr20(), p + 32);
}

struct Layout {
  std::vector<std::int32_t> sizes;
  std::int32_t code;
  std::uint32_t bytes;
  // Expected (offset of slot, offset it holds) pairs, offsets from the array start.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;
};

TEST_F(Heap, ArrayLayouts) {
  // Sizes {3, 5} with code 4 need three 4-byte slots, then rows of 20 bytes at 12, 32 and 52,
  // ending at 72. With code 1 the rows take 5 bytes and the end, 27, is rounded to 28. Only the
  // end is rounded: in {2, 2, 3} the second half's slots start at the unaligned offset 22, right
  // after the first half's bytes.
  const Layout cases[] = {
      {{10}, 4, 40, {}},
      {{3, 5}, 4, 72, {{0, 12}, {4, 32}, {8, 52}}},
      {{2, 3}, 8, 64, {{0, 16}, {8, 40}}},
      {{3, 5}, 1, 28, {{0, 12}, {4, 17}, {8, 22}}},
      {{2, 2, 3}, 1, 36, {{0, 8}, {4, 22}, {8, 16}, {12, 19}, {22, 30}, {26, 33}}},
  };
  for (const auto& c : cases) {
    fbrt::test::fresh_run_state();
    const Addr frame = fbrt::frame_enter(64);
    const Addr start = intr20();
    const Addr a = mkarray(c.sizes.data(), static_cast<std::int32_t>(c.sizes.size()), c.code, 8);
    EXPECT_EQ(a, start);
    EXPECT_EQ(static_cast<Addr>(fbrt::peek32(frame + 8)), start);
    EXPECT_EQ(intr20() - start, c.bytes) << c.sizes.size() << " dims, code " << c.code;
    for (const auto& [slot, target] : c.slots)
      EXPECT_EQ(static_cast<Addr>(fbrt::peek32(start + slot)), start + target) << "slot " << slot;
  }
}

TEST_F(Heap, RealArraysCarryTheMarkerWord) {
  const Addr frame = fbrt::frame_enter(16);
  const Addr start = fbrt::mkarray({2, 3}, 8, 0);
  EXPECT_EQ(static_cast<Addr>(fbrt::peek32(frame)), start);
  EXPECT_EQ(fbrt::peek32(frame + 4), 0x3FF00000);
  // Slots are 8 bytes wide here, so the marker sits 4 bytes into each: at 4 and 12 for the two
  // rows.
  EXPECT_EQ(fbrt::peek32(start + 4), 0x3FF00000);
  EXPECT_EQ(fbrt::peek32(start + 12), 0x3FF00000);
}

TEST_F(Heap, EmptyAndNegativeDimensions) {
  const Addr frame = fbrt::frame_enter(8);
  const Addr start = intr20();
  // A dimension of zero takes no room but still yields the current heap pointer, so it differs
  // from the 0 of a failure.
  EXPECT_EQ(fbrt::mkarray({0}, 4, 0), start);
  EXPECT_EQ(static_cast<Addr>(fbrt::peek32(frame)), start);
  EXPECT_EQ(intr20(), start);

  intr17(0);
  EXPECT_EQ(fbrt::mkarray({-1}, 4, 4), 0u);
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr20(), start);
  EXPECT_EQ(fbrt::mkarray({3, 0x40000000}, 4, 4), 0u);  // the size overflows
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr20(), start);
  // All mask bits are set again, so error 2 unwinds instead of returning.
  intr17(-1);
  EXPECT_THROW(fbrt::mkarray({-5}, 1, 4), fbrt::Unwind);
}

TEST_F(Heap, SystemBlocks) {
  const Addr a = intr73(100);
  ASSERT_NE(a, 0u);
  fbrt::poke8(a + 99, 7);
  const Addr b = intr73(100);
  EXPECT_NE(a, b);
  intr74(a);
  // Freeing 0 is accepted and does not disturb the reuse of block a.
  intr74(0);
  EXPECT_EQ(intr73(100), a);  // the freed block is used again
  intr17(0);
  EXPECT_EQ(intr73(-1), 0u);
  EXPECT_EQ(intr22(), 2);
}

}  // namespace
