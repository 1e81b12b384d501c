/*
 * Pins down, character by character, the text intr48 writes for a double in the format set by
 * intr52. The tables go through strbuf_written, which sets the format, empties the string buffer
 * device, writes the number and reads the text back. The remaining tests check the starting
 * format, the current device and the error for a bad device number. Format and current device are
 * kept in fbrt::dseg and outlast a call, so each fixture renews the run state first.
 */
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/dseg.h"
#include "core/errors.h"
#include "real/strbuf.h"
#include "support/runstate.h"

namespace {

using fbrt::test::strbuf_written;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// form1 picks the layout: above 0 it is the width before the point, 0 means scientific and below 0
// engineering. form2 is the number of decimals.
struct Written {
  std::int32_t form1;
  std::int32_t form2;
  double x;
  const char* text;
};

class RealOutput : public ::testing::TestWithParam<Written> {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_P(RealOutput, WritesExactly) {
  const Written& c = GetParam();
  EXPECT_EQ(strbuf_written(c.form1, c.form2, c.x), c.text)
      << "format (" << c.form1 << ", " << c.form2 << "), x = " << c.x;
}

// The width counts the sign: -1.0 in width 5 is three spaces and "-1". Halves round away from
// zero, so 2.5 gives 3 and -0.5 gives -1. Digits past the fifteenth significant one are written as
// zeros, as 1.0 / 3.0 with 20 decimals shows.
INSTANTIATE_TEST_SUITE_P(
    FixedPoint, RealOutput,
    ::testing::Values(
        Written{5, 5, 0.0, "    0.00000"}, Written{5, 5, 1.0, "    1.00000"},
        Written{5, 5, -1.0, "   -1.00000"}, Written{5, 5, 3.14159265358979, "    3.14159"},
        Written{5, 5, -12345.678, "-12345.67800"}, Written{5, 5, 99999.999999, "100000.00000"},
        Written{5, 5, 0.000123456, "    0.00012"},
        Written{5, 5, 1E20, "100000000000000000000.00000"}, Written{5, 0, 0.5, "    1"},
        Written{5, 0, 2.5, "    3"}, Written{5, 0, -0.5, "   -1"},
        Written{5, 20, 1.0 / 3.0, "    0.33333333333333300000"},
        // -0.0 is not negative; a tiny negative value keeps its sign.
        Written{5, 5, -0.0, "    0.00000"}, Written{5, 5, -1e-10, "   -0.00000"},
        // A field narrower than the number: no padding at all.
        Written{1, 2, -123.456, "-123.46"}, Written{3, 1, 999.96, "1000.0"}));

// Rounding can change the exponent: 9.999996 to five decimals is 10.00000, which is written as
// 1.00000E+001. The first column is a space or the minus sign, and the exponent has a sign and
// three digits.
INSTANTIATE_TEST_SUITE_P(Scientific, RealOutput,
                         ::testing::Values(Written{0, 5, 0.0, " 0.00000E+000"},
                                           Written{0, 5, 12345.678, " 1.23457E+004"},
                                           Written{0, 5, -12345.678, "-1.23457E+004"},
                                           Written{0, 5, 0.000123456, " 1.23456E-004"},
                                           Written{0, 5, 9.999996, " 1.00000E+001"},
                                           Written{0, 5, 1E-300, " 1.00000E-300"},
                                           Written{0, 0, 0.95, " 1E+000"},
                                           Written{0, 3, 1e-15, " 1.000E-015"},
                                           Written{0, 3, 2.5e99, " 2.500E+099"},
                                           Written{0, 5, DBL_MAX, " 1.79769E+308"},
                                           Written{0, 5, 5e-324, " 4.94066E-324"}));

// The exponent is a multiple of three, and the part before the point fills four columns, sign
// included. 0.99999 is 999.99E-003, which one decimal rounds to 1000.0, so it moves up to
// 1.0E+000, while 0.9999 stays at 999.9E-003.
INSTANTIATE_TEST_SUITE_P(Engineering, RealOutput,
                         ::testing::Values(Written{-1, 5, 12345.678, "  12.34568E+003"},
                                           Written{-1, 5, 0.000123456, " 123.45600E-006"},
                                           Written{-1, 5, 999.9999996, "   1.00000E+003"},
                                           Written{-1, 5, 0.0, "   0.00000E+000"},
                                           Written{-7, 2, -99.999, "-100.00E+000"},
                                           Written{-1, 1, 0.9999, " 999.9E-003"},
                                           Written{-1, 1, 0.99999, "   1.0E+000"}));

// These are written without padding in all three layouts; a NaN loses its sign, an infinity keeps
// its minus.
INSTANTIATE_TEST_SUITE_P(NotFinite, RealOutput,
                         ::testing::Values(Written{5, 5, kNan, "NAN"}, Written{5, 5, -kNan, "NAN"},
                                           Written{0, 5, kInf, "INF"},
                                           Written{-1, 5, -kInf, "-INF"},
                                           Written{5, 5, -kInf, "-INF"}));

// A negative number of decimals writes no point and no fraction and rounds as
// for no decimals.
INSTANTIATE_TEST_SUITE_P(
    NegativeDecimals, RealOutput,
    ::testing::Values(Written{5, -1, 2.5, "    3"}, Written{5, -3, 1234.6, " 1235"},
                      Written{0, -2, 0.95, " 1E+000"}, Written{-1, -1, 12345.678, "  12E+003"},
                      Written{5, std::numeric_limits<std::int32_t>::min(), 0.0, "    0"}));

class RealFormat : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_F(RealFormat, StartsAsFiveAndFiveAndIntr52SetsBothUnchecked) {
  // intr52 has not been called yet, so the text shows the starting format.
  intr14(fbrt::test::kStrbuf);
  intr48(fbrt::test::kStrbuf, 2.0);
  EXPECT_EQ(fbrt::test::strbuf_rest(), "    2.00000");
  intr52(-40, -9);
  EXPECT_EQ(fbrt::dseg.form1, -40);
  EXPECT_EQ(fbrt::dseg.form2, -9);
}

TEST_F(RealFormat, WritesToTheDeviceItNamesAndLeavesItCurrent) {
  intr14(fbrt::test::kStrbuf);
  intr48(2, 1.0);  // a device without output
  // Checked straight after the write, because the calls that follow name device 8 again.
  EXPECT_EQ(fbrt::dseg.nowdev, 2);
  EXPECT_EQ(fbrt::test::strbuf_rest(), "");
  EXPECT_EQ(strbuf_written(5, 5, 1.5), "    1.50000");
  EXPECT_EQ(fbrt::dseg.nowdev, 8);
}

TEST_F(RealFormat, DeviceAbove8IsError3) {
  EXPECT_THROW(intr48(9, 1.0), fbrt::Unwind);
  intr17(0);
  // With intr17(0) the same call returns, and the error number is what tells of the refusal.
  intr48(9, 1.0);
  EXPECT_EQ(intr22(), 3);
}

}  // namespace
