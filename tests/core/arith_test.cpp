/*
 * Checks the integer helpers against worked values: division with its remainder, the error trap
 * mask, byte swapping, sign extension and random numbers. Results pass partly through shared state
 * in dseg, where a call leaves its remainder, error number or seed for a later call to read. The
 * order of calls within a test therefore matters, and the fixture renews the run state before each
 * one.
 */
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;

class Arith : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

struct DivCase {
  std::int32_t dividend, divisor, quotient, remainder;
};

TEST_F(Arith, SignedDivisionTruncatesAndKeepsTheRemainder) {
  // The remainder takes the sign of the dividend. INT32_MIN / -1 would be 2147483648, which does
  // not fit, so the quotient stays INT32_MIN with remainder 0.
  const DivCase cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},
      {7, -2, -3, 1},
      {-7, -2, 3, -1},
      {0, 5, 0, 0},
      {INT32_MIN, -1, INT32_MIN, 0},
      {INT32_MIN, 1, INT32_MIN, 0},
      {INT32_MAX, -1, -INT32_MAX, 0},
      {-1, INT32_MIN, 0, -1},
      {100, 10, 10, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sdivx(c.dividend, c.divisor), c.quotient) << c.dividend << "/" << c.divisor;
    EXPECT_EQ(intr2(), c.remainder) << c.dividend << "/" << c.divisor;
  }
}

TEST_F(Arith, DivisionByZeroAbortsWithError1ByDefault) {
  try {
    sdivx(5, 0);
    FAIL() << "no unwind";
  } catch (const fbrt::Unwind& u) {
    EXPECT_EQ(u.to, fbrt::Unwind::To::shutdown);
    EXPECT_EQ(u.result, 1);
  }
  EXPECT_EQ(dseg.errnum, 1);
}

TEST_F(Arith, DivisionByZeroFallbackWhenNotTrapped) {
  intr17(0);
  // A planted value, so that the 0 read from intr2 below must have been written by the failed
  // division.
  dseg.remain = 77;
  EXPECT_EQ(sdivx(5, 0), 2147483647);
  EXPECT_EQ(intr2(), 0);
  EXPECT_EQ(sdivx(-5, 0), -2147483647);
  EXPECT_EQ(sdivx(0, 0), 2147483647);
  // Reading the error number also clears it, hence 0 the second time.
  EXPECT_EQ(intr22(), 1);
  EXPECT_EQ(intr22(), 0);
}

TEST_F(Arith, TrapMaskSelectsWhichErrorsAbort) {
  // Error n is governed by bit n - 1: mask 1 traps error 1 and lets error 3 return.
  intr17(1);
  fbrt::error(fbrt::err::io);  // bit 2 clear: returns
  EXPECT_EQ(dseg.errnum, 3);
  EXPECT_THROW(fbrt::error(fbrt::err::div_by_zero), fbrt::Unwind);
  intr17(0);
  fbrt::error(fbrt::err::io);
  fbrt::error(fbrt::err::div_by_zero);
  EXPECT_EQ(dseg.errnum, 1);  // a later error overwrites an earlier one
}

TEST_F(Arith, AbsSwapAndSignExtend) {
  EXPECT_EQ(intr0(5), 5);
  EXPECT_EQ(intr0(-5), 5);
  EXPECT_EQ(intr0(INT32_MIN), INT32_MIN);
  EXPECT_EQ(intr4(0x12345678), 0x34127856);
  EXPECT_EQ(intr4(0x1234), 0x3412);
  EXPECT_EQ(intr5(0x80), -128);
  // Only the low byte counts: 0x17F is cut to 0x7F, which is 127.
  EXPECT_EQ(intr5(0x17F), 127);
  EXPECT_EQ(intr5(0xFF), -1);
}

TEST_F(Arith, RandomNumbersFollowTheWorkedExample) {
  EXPECT_EQ(intr1(0), 0);
  // Each row is a result and the seed behind it, the result being the seed modulo 100: 1595308279
  // gives 79. The rows must run in this order.
  const std::int32_t want[][2] = {{79, 1595308279}, {36, 509837836}, {36, 219586936}};
  for (const auto& w : want) {
    EXPECT_EQ(intr1(100), w[0]);
    EXPECT_EQ(dseg.seed, w[1]);
    EXPECT_EQ(intr2(), w[0]);
  }
}

TEST_F(Arith, RandomEdgeCases) {
  intr79(0);
  EXPECT_EQ(dseg.seed, 1073741824);
  EXPECT_EQ(intr1(6), 1);
  EXPECT_EQ(intr1(6), 3);
  EXPECT_EQ(intr1(6), 3);

  intr1(0);
  const std::int32_t before = dseg.seed;
  EXPECT_EQ(intr1(1), 0);
  EXPECT_NE(dseg.seed, before);

  // The divisor 2147483648 leaves the new seed itself.
  const std::int32_t r = intr1(INT32_MIN);
  EXPECT_EQ(r, dseg.seed);

  intr79(2147483647);
  // From this seed the next one is 0, and it then stays 0 for positive arguments.
  EXPECT_EQ(intr1(100), 0);
  EXPECT_EQ(dseg.seed, 0);
  EXPECT_EQ(intr1(100), 0);
  EXPECT_EQ(intr1(7), 0);

  for (int i = 0; i < 50; ++i) {
    // The range comes from the argument's magnitude, 0 to 99. The seed is 0 on entry, so a
    // positive seed afterwards shows that a negative argument reseeds.
    const std::int32_t v = intr1(-100);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 100);
    EXPECT_GT(dseg.seed, 0);
  }
}

TEST_F(Arith, ClockSeedIsNeverZeroOrNegative) {
  for (int i = 0; i < 100; ++i) {
    intr1(-1);
    EXPECT_GT(dseg.seed, 0);
  }
}

}  // namespace
