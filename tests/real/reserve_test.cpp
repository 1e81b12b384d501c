#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/heap.h"
#include "support/runstate.h"

namespace {

using fbrt::Addr;

constexpr std::uint32_t kSlotHigh = 0x3FF00000;

Addr slot_address(fbrt::RealSlot s) { return static_cast<Addr>(s & 0xFFFFFFFFu); }
std::uint32_t slot_high(fbrt::RealSlot s) { return static_cast<std::uint32_t>(s >> 32); }

class RealReserve : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_F(RealReserve, ReturnsTheOldHeapPointerAsASlot) {
  const Addr p = intr20();
  const fbrt::RealSlot s = intr46(3);
  EXPECT_EQ(slot_address(s), p);
  EXPECT_EQ(slot_high(s), kSlotHigh);
  EXPECT_EQ(intr20(), p + 24);
  EXPECT_EQ(slot_address(intr46(0)), p + 24);
  EXPECT_EQ(intr20(), p + 24);
  // The slot's high word is that of 1.0, so the eight bytes read as a real
  // are 1.0 exactly when the address is 0.
  EXPECT_EQ(slot_address(intr46(1)), p + 24);
  EXPECT_EQ(intr20(), p + 32);
}

TEST_F(RealReserve, StorageHoldsReals) {
  const Addr a = slot_address(intr46(2));
  const Addr next = intr20();
  double* v = fbrt::ptr<double>(a);
  v[0] = 1.5;
  v[1] = -2.25;
  EXPECT_EQ(intr3(0), next);
  EXPECT_EQ(v[0] + v[1], -0.75);
}

struct Refused {
  std::int32_t n;
  const char* why;
};

// When error 2 returns, the slot holds address 0 and the heap pointer stays,
// so nothing below the heap pointer is handed out twice and nothing at or
// above the limit is handed out at all.
TEST_F(RealReserve, RefusedCountsRaiseError2AndTakeNothing) {
  intr17(0);
  const Addr p = intr20();
  const Refused cases[] = {
      {-1, "negative"},
      {-3, "negative"},
      {0x800000, "reaches the limit exactly"},
      {0x1FFFFFFF, "far beyond the limit"},
      {0x20000000, "byte count beyond 32 bits"},
      {0x7FFFFFFF, "largest count"},
      {static_cast<std::int32_t>(0x80000000u), "smallest count"},
  };
  for (const Refused& c : cases) {
    const fbrt::RealSlot s = intr46(c.n);
    EXPECT_EQ(slot_address(s), 0u) << c.n << ": " << c.why;
    EXPECT_EQ(slot_high(s), kSlotHigh) << c.n << ": " << c.why;
    EXPECT_EQ(intr22(), 2) << c.n << ": " << c.why;
    EXPECT_EQ(intr20(), p) << c.n << ": " << c.why;
  }
}

TEST_F(RealReserve, TheLastRealBelowTheLimit) {
  intr17(0);
  const Addr p = intr20();
  EXPECT_EQ(slot_address(intr46(0x7FFFFF)), p);
  EXPECT_EQ(intr22(), 0);
  EXPECT_EQ(intr18(), 8);
  EXPECT_EQ(slot_address(intr46(1)), 0u);
  EXPECT_EQ(intr22(), 2);
  EXPECT_EQ(intr18(), 8);
}

TEST_F(RealReserve, Error2AbortsByDefault) {
  const Addr p = intr20();
  EXPECT_THROW(intr46(-1), fbrt::Unwind);
  EXPECT_EQ(intr20(), p);
}

}  // namespace
