// Moving and filling bytes, and blanking.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/dseg.h"
#include "core/heap.h"
#include "support/runstate.h"
#include "support/virtualfb.h"

namespace {

// A scratch area of the heap filled with 0xEE, then `values` from `at`.
fbrt::Addr area(std::uint32_t at, const std::vector<std::uint8_t>& values) {
  // The reset comes first, so each call starts from an empty heap and the same base. The 1024
  // bytes of 0xEE make a stray write visible.
  fbrt::test::fresh_run_state();
  const fbrt::Addr base = fbrt::heaplo() + 0x10000;
  std::memset(fbrt::ptr(base), 0xEE, 1024);
  for (std::size_t i = 0; i < values.size(); ++i)
    fbrt::poke8(base + at + static_cast<fbrt::Addr>(i), values[i]);
  return base;
}

std::vector<std::uint8_t> bytes(fbrt::Addr a, std::uint32_t n) {
  const auto* p = fbrt::ptr<std::uint8_t>(a);
  return {p, p + n};
}

TEST(Move, OverlapsCopyAsIfBytesWereMovedAwayFromTheOverlap) {
  const std::vector<std::uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  fbrt::Addr b = area(16, ten);
  // Moving up by one: a plain copy from the front would spread the first 0 over all ten places.
  // Byte 16 lies outside the destination and keeps its 0.
  intr100(b + 17, b + 16, 10);
  EXPECT_EQ(bytes(b + 16, 11), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  b = area(16, ten);
  // Moving down by one is the opposite case; byte 25 is no longer covered and keeps the old 9.
  intr100(b + 15, b + 16, 10);
  EXPECT_EQ(bytes(b + 15, 10), ten);
  EXPECT_EQ(bytes(b + 25, 1), (std::vector<std::uint8_t>{9}));
}

TEST(Move, MatchesMemmoveForEveryAlignmentAndOverlap) {
  std::vector<std::uint8_t> values(300);
  // Seven is odd, so any 256 neighbouring values differ and a misplaced byte shows.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::uint32_t src : {1u, 3u, 16u, 33u, 200u}) {
    for (std::int32_t shift : {-100, -17, -16, -3, -1, 1, 2, 15, 16, 31, 77, 100}) {
      for (std::uint32_t count : {0u, 1u, 15u, 16u, 17u, 64u, 65u, 130u, 257u}) {
        fbrt::Addr b = area(256, values);
        std::vector<std::uint8_t> want = bytes(b, 1024);
        // The extremes stay inside the area: the lowest start is 256 + 1 - 100 = 157, and the
        // highest end is 256 + 200 + 100 + 257 = 813, below 1024.
        const std::uint32_t dst = static_cast<std::uint32_t>(256 + src + shift);
        std::memmove(want.data() + dst, want.data() + 256 + src, count);
        intr100(b + dst, b + 256 + src, count);
        ASSERT_EQ(bytes(b, 1024), want)
            << "src " << src << " shift " << shift << " count " << count;
      }
    }
  }
}

TEST(Move, NothingForCountZeroOrTheSameAddress) {
  const fbrt::Addr b = area(0, {1, 2, 3, 4});
  intr100(b + 1, b, 0);
  intr100(b, b, 4);
  EXPECT_EQ(bytes(b, 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xEE}));
}

TEST(Fill, StoresTheLowByteInExactlyCountBytes) {
  struct Case {
    std::uint32_t at, count;
    std::int32_t value;
  };
  // Only the low byte counts: 0x1234 stores 0x34, -1 stores 0xFF and 0x100 stores 0.
  const Case cases[] = {{0, 3, 0x1234}, {5, 0, 7},       {17, 37, -1},
                        {1, 15, 9},     {16, 16, 0x100}, {3, 300, 0x55}};
  for (const Case& c : cases) {
    const fbrt::Addr b = area(0, {});
    intr101(b + c.at, c.value, c.count);
    // All 1024 bytes are checked, so a fill that runs over either end fails as well.
    for (std::uint32_t i = 0; i < 1024; ++i) {
      const bool inside = i >= c.at && i < c.at + c.count;
      ASSERT_EQ(fbrt::peek8(b + i), inside ? (c.value & 255) : 0xEE)
          << c.at << "+" << c.count << " at " << i;
    }
  }
}

TEST(Blank, AnyNonZeroFlagBlanks) {
  fbrt::test::VirtualFb fb;
  // The repeated {0, 0} shows that blanking by -1 can be undone too.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{5, 1}, {0, 0}, {1, 1}, {-1, 1}, {0, 0}};
  for (auto [flag, state] : cases) {
    EXPECT_EQ(intr102(flag), 0);
    EXPECT_EQ(fb.header().blank, state) << flag;
  }
  // Without a framebuffer descriptor the call must report -1.
  fbrt::dseg.fbfd = -1;
  EXPECT_EQ(intr102(1), -1);
}

}  // namespace
