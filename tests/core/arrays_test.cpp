// Arrays of many dimensions: the layout depth first, built without a machine
// stack as deep as the array.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "support/runstate.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;

class Arrays : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_F(Arrays, AMillionDimensionsOfOneAreAChainOfVectors) {
  constexpr std::int32_t kDims = 1000000;
  const std::vector<std::int32_t> sizes(kDims, 1);
  const Addr frame = fbrt::frame_enter(8);
  const Addr start = intr20();
  ASSERT_EQ(mkarray(sizes.data(), kDims, 4, 0), start);
  EXPECT_EQ(static_cast<Addr>(fbrt::peek32(frame)), start);
  EXPECT_EQ(intr20() - start, 4u * kDims);
  // Each vector's one slot holds the next vector, which follows it at once.
  for (std::int32_t i = 0; i + 1 < kDims; ++i)
    ASSERT_EQ(static_cast<Addr>(fbrt::peek32(start + 4u * i)), start + 4u * (i + 1)) << i;
}

// The layout as the definition gives it, level by level, with the machine
// stack: what the builder must match byte for byte, failures included.
bool reference_level(const std::vector<std::int32_t>& sizes, std::size_t level, std::int32_t code,
                     Addr slot, Addr& heap) {
  const auto d = static_cast<std::uint32_t>(sizes[level]);
  const bool innermost = level + 1 == sizes.size();
  const std::uint64_t bytes =
      std::uint64_t{d} * ((innermost && code == 1) ? 1 : (code == 8 ? 8 : 4));
  if (bytes > 0xFFFFFFFFu) return false;
  if (code == 8) fbrt::poke32(slot + 4, 0x3FF00000);
  const Addr start = heap;
  if (std::uint64_t{heap} + bytes >= dseg.heaphi) return false;
  heap += static_cast<Addr>(bytes);
  fbrt::poke32(slot, static_cast<std::int32_t>(start));
  if (innermost) return true;
  for (std::uint32_t i = 0; i < d; ++i)
    if (!reference_level(sizes, level + 1, code, start + i * (code == 8 ? 8 : 4), heap))
      return false;
  return true;
}

TEST_F(Arrays, EveryShapeHasTheLayoutOfTheDefinitionEvenWhenTheHeapRunsOut) {
  const struct {
    std::vector<std::int32_t> sizes;
    std::int32_t code;
  } shapes[] = {
      {{2, 3, 4}, 4},       {{2, 3, 4}, 1}, {{2, 3, 4}, 8},          {{3, 1, 2, 2}, 1},
      {{1, 1, 5, 0, 3}, 4}, {{4, 0, 2}, 8}, {{2, 2, 2, 2, 2, 2}, 8}, {{3, 2, 1, 7}, 2},
  };
  // Room for the whole array, and for only part of it.
  for (const std::uint32_t room : {0x4000000u, 200u, 61u, 9u}) {
    for (const auto& s : shapes) {
      SCOPED_TRACE(::testing::Message()
                   << s.sizes.size() << " dims, code " << s.code << ", room " << room);
      const auto ndims = static_cast<std::int32_t>(s.sizes.size());
      fbrt::test::fresh_run_state();
      intr17(0);
      const Addr frame = fbrt::frame_enter(16);
      const Addr start = intr20();
      dseg.heaphi = std::min<Addr>(dseg.heaphi, start + room);
      constexpr std::size_t kSpan = 4096;
      std::memset(fbrt::ptr(start), 0xAA, kSpan);
      std::memset(fbrt::ptr(frame), 0, 16);

      Addr heap = start;
      const bool fits =
          reference_level(s.sizes, 0, s.code, frame + 8, heap) && ((heap + 3u) & ~3u) < dseg.heaphi;
      std::vector<std::uint8_t> want(fbrt::ptr<std::uint8_t>(start),
                                     fbrt::ptr<std::uint8_t>(start) + kSpan);
      const std::int32_t want_high = fbrt::peek32(frame + 12);

      std::memset(fbrt::ptr(start), 0xAA, kSpan);
      std::memset(fbrt::ptr(frame), 0, 16);
      const Addr got = mkarray(s.sizes.data(), ndims, s.code, 8);
      EXPECT_EQ(got, fits ? start : 0u);
      EXPECT_EQ(static_cast<Addr>(fbrt::peek32(frame + 8)), got);
      EXPECT_EQ(fbrt::peek32(frame + 12), want_high);
      EXPECT_EQ(intr20(), fits ? ((heap + 3u) & ~3u) : start);
      EXPECT_EQ(intr22(), fits ? 0 : 2);
      // A refused array leaves what it wrote above the heap pointer; the
      // bytes are those the definition writes until it stops.
      const std::vector<std::uint8_t> have(fbrt::ptr<std::uint8_t>(start),
                                           fbrt::ptr<std::uint8_t>(start) + kSpan);
      EXPECT_EQ(have, want);
    }
  }
}

}  // namespace
