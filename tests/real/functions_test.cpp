/*
 * Holds the real-number intrinsics to exact results and to the error number they leave behind. The
 * fixture renews the run state before each test, and in that state error 9 unwinds out of the call
 * as fbrt::Unwind. A test that needs the value returned along with an error therefore calls
 * intr17(0) first and reads intr22 after the call.
 */
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/errors.h"
#include "support/runstate.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class RealFunctions : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

struct Fix {
  double x;
  std::int32_t result;
  std::int32_t error;  // 0: none
};

TEST_F(RealFunctions, Intr50RoundsToNearestEvenAndSaturates) {
  // Ties go to the even neighbour, which also decides the edges: 2147483647.5 would become
  // 2147483648, out of range, so it gives kMax with error 9, while -2147483648.5 becomes
  // -2147483648, which fits, and raises nothing.
  const Fix cases[] = {
      {2.5, 2, 0},
      {3.5, 4, 0},
      {-2.5, -2, 0},
      {2.4999, 2, 0},
      {-0.5, 0, 0},
      {-1.5, -2, 0},
      {0.5000000000000001, 1, 0},
      {2147483647.4, kMax, 0},
      {2147483647.5, kMax, 9},
      {-2147483648.5, kMin, 0},
      {-2147483649.0, kMin, 9},
      {kNan, 0, 9},
      {kInf, kMax, 9},
      {-kInf, kMin, 9},
      {1e300, kMax, 9},
      {-1e300, kMin, 9},
  };
  intr17(0);
  for (const Fix& c : cases) {
    EXPECT_EQ(intr50(c.x), c.result) << "x = " << c.x;
    // Rows that succeed follow rows that fail, so an error 9 still standing from an earlier row
    // would show here.
    EXPECT_EQ(intr22(), c.error) << "x = " << c.x;
  }
}

TEST_F(RealFunctions, Intr50ClearsFlagsLeftByEarlierArithmetic) {
  intr17(0);
  // A conversion that judged its result by the floating-point flags without clearing them first
  // would report error 9 for 7.0.
  std::feraiseexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_UNDERFLOW | FE_INVALID);
  EXPECT_EQ(intr50(7.0), 7);
  EXPECT_EQ(intr22(), 0);
}

TEST_F(RealFunctions, Error9AbortsByDefault) {
  EXPECT_THROW(intr50(kNan), fbrt::Unwind);
  // The number is set before the unwinding ends, so it can still be read afterwards.
  EXPECT_EQ(intr22(), 9);
}

TEST_F(RealFunctions, Intr49IsExact) {
  EXPECT_EQ(intr49(kMin), -2147483648.0);
  EXPECT_EQ(intr49(kMax), 2147483647.0);
  EXPECT_EQ(intr49(-1), -1.0);
}

TEST_F(RealFunctions, Intr51ClearsTheSignBit) {
  EXPECT_EQ(intr51(-3.5), 3.5);
  EXPECT_FALSE(std::signbit(intr51(-0.0)));
  EXPECT_EQ(intr51(-kInf), kInf);
  EXPECT_TRUE(std::isnan(intr51(-kNan)));
}

TEST_F(RealFunctions, Intr53) {
  intr17(0);
  EXPECT_TRUE(std::isnan(intr53(-1.0)));
  EXPECT_EQ(intr22(), 10);
  EXPECT_TRUE(std::isnan(intr53(kNan)));
  EXPECT_EQ(intr22(), 10);
  // Minus zero does not count as negative: it raises no error 10 and keeps its sign.
  const double negzero = intr53(-0.0);
  EXPECT_EQ(negzero, 0.0);
  EXPECT_TRUE(std::signbit(negzero));
  EXPECT_EQ(intr53(4.0), 2.0);
  EXPECT_EQ(intr53(kInf), kInf);
  EXPECT_EQ(intr22(), 0);
  intr17(-1);
  EXPECT_THROW(intr53(-1.0), fbrt::Unwind);
}

struct Unary {
  const char* name;
  double (*fn)(double);
  double x;
  double result;  // NaN: a not-a-number is expected
};

// Known values of each function, so that every intrinsic is seen to call the
// function it names; none of them raises an error, even where the result is
// infinite or not a number.
TEST_F(RealFunctions, LibraryFunctionsRaiseNothing) {
  constexpr double pi = std::numbers::pi;
  const Unary cases[] = {
      {"intr54", intr54, 0.0, -kInf},
      {"intr54", intr54, -1.0, kNan},
      {"intr54", intr54, std::numbers::e, 1.0},
      {"intr55", intr55, 1000.0, kInf},
      {"intr55", intr55, 0.0, 1.0},
      {"intr55", intr55, -1000.0, 0.0},
      {"intr56", intr56, 0.0, 0.0},
      {"intr56", intr56, kInf, kNan},
      {"intr59", intr59, 1000.0, 3.0},
      {"intr59", intr59, 0.0, -kInf},
      {"intr60", intr60, 0.0, 1.0},
      {"intr60", intr60, pi, -1.0},
      {"intr61", intr61, 0.0, 0.0},
      {"intr62", intr62, 1.0, pi / 2},
      {"intr62", intr62, 2.0, kNan},
      {"intr63", intr63, -1.0, pi},
      {"intr63", intr63, 1.0, 0.0},
      {"intr63", intr63, -1.5, kNan},
  };
  for (const Unary& c : cases) {
    const double r = c.fn(c.x);
    // A NaN equals nothing, not even itself, so it needs a test of its own.
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r)) << c.name << "(" << c.x << ") = " << r;
    } else {
      EXPECT_EQ(r, c.result) << c.name << "(" << c.x << ")";
    }
  }
  EXPECT_EQ(intr22(), 0);
}

TEST_F(RealFunctions, Intr57TakesYThenX) {
  constexpr double pi = std::numbers::pi;
  EXPECT_EQ(intr57(0.0, 0.0), 0.0);
  // With the arguments swapped this would be 0, not pi / 2.
  EXPECT_EQ(intr57(1.0, 0.0), pi / 2);
  EXPECT_EQ(intr57(0.0, -1.0), pi);
  EXPECT_EQ(intr57(-1.0, 0.0), -pi / 2);
  EXPECT_EQ(intr22(), 0);
}

TEST_F(RealFunctions, Intr58KeepsTheSignOfTheDividend) {
  // The quotient is cut towards zero: -7 is -2 times 3 with -1 left over, and 7 is -2 times -3
  // with 1 left over.
  EXPECT_EQ(intr58(7.0, 3.0), 1.0);
  EXPECT_EQ(intr58(-7.0, 3.0), -1.0);
  EXPECT_EQ(intr58(7.0, -3.0), 1.0);
  EXPECT_EQ(intr58(5.5, 2.0), 1.5);
  EXPECT_TRUE(std::isnan(intr58(7.0, 0.0)));
  EXPECT_EQ(intr22(), 0);
}

}  // namespace
