/*
 * Checks how intr47 reads a real number from a character device, mostly through the string buffer.
 * The table tests feed a text, read one number, then compare the value, its sign bit and the
 * characters left over. The RealRead tests cover what outlasts a single call: the pushed-back
 * character, the current device and the error state. Both fixtures start from a fresh run state,
 * since the intrinsics share it.
 */
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/dseg.h"
#include "core/errors.h"
#include "real/strbuf.h"
#include "support/runstate.h"

namespace {

using fbrt::test::kEndOfData;
using fbrt::test::kStrbuf;
using fbrt::test::strbuf_feed;
using fbrt::test::strbuf_rest;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Read {
  const char* text;
  double value;
  const char* left;  // what a later read still finds
};

class RealInput : public ::testing::TestWithParam<Read> {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

// Values compare exactly, and the sign of zero counts.
TEST_P(RealInput, ReadsValueAndConsumesTheEnd) {
  const Read& c = GetParam();
  strbuf_feed(c.text);
  const double v = intr47(kStrbuf);
  EXPECT_EQ(v, c.value) << "input '" << c.text << "'";
  // -0.0 equals 0.0 under ==, so only the sign bit tells "-0 " from "-", which must give plain
  // zero.
  EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << "input '" << c.text << "'";
  EXPECT_EQ(strbuf_rest(), c.left) << "input '" << c.text << "'";
}

// An underscore is skipped, while another character that cannot continue the number ends it and is
// consumed: "5-3" gives 5 and leaves "3", and "1.2.3" stops at its second point.
INSTANTIATE_TEST_SUITE_P(
    Digits, RealInput,
    ::testing::Values(Read{"1.23\r", 1.23, ""}, Read{"-.5", -0.5, ""}, Read{".5", 0.5, ""},
                      Read{"5.", 5.0, ""}, Read{"1_000.5", 1000.5, ""}, Read{"5-3", 5.0, "3"},
                      Read{"1.2.3", 1.2, "3"}, Read{"._5 7", 0.5, "7"}, Read{".x5", 0.0, "5"},
                      Read{"-0 ", -0.0, ""}, Read{"007", 7.0, ""}, Read{"1,5", 1.0, "5"},
                      // Taken digit by digit in double: not the double nearest the
                      // decimal value (1.2345678901234567e19), but the same on every host.
                      Read{"12345678901234567890", 1.234567890123457e19, ""}));

// Text before the exponent's first digit is skipped except for minus signs, which cancel in pairs:
// "2E--3" is 2000 and "2e x-1;" is 0.2. The expected value of "1E-3" divides by ten three times
// because the comparison is exact.
INSTANTIATE_TEST_SUITE_P(
    Exponent, RealInput,
    ::testing::Values(Read{"1e3", 1000.0, ""}, Read{"1E-3", 1.0 / 10.0 / 10.0 / 10.0, ""},
                      Read{"1.5e+2", 150.0, ""}, Read{"2E--3", 2000.0, ""},
                      Read{"2e x-1;", 0.2, ""}, Read{"2.5e1_0,9", 25000000000.0, "9"},
                      Read{"1e400", kInf, ""}, Read{"-1e400", -kInf, ""}, Read{"1e-400", 0.0, ""},
                      // The exponent's digits may come after spaces, even on the next line.
                      Read{"1e 5", 100000.0, ""}, Read{"1E\r\n2 ", 100.0, ""},
                      Read{"0e999999999", 0.0, ""}, Read{"1e999999999", kInf, ""},
                      Read{"1e-999999999", 0.0, ""}, Read{"-1.5E", -1.5, ""}));

INSTANTIATE_TEST_SUITE_P(LeadIn, RealInput,
                         ::testing::Values(Read{"--5", 5.0, ""}, Read{"- 5", -5.0, ""},
                                           Read{"abc-7x", -7.0, ""}, Read{"E5", 5.0, ""},
                                           Read{"+ \r\n4", 4.0, ""}, Read{"", 0.0, ""},
                                           Read{"-", 0.0, ""}, Read{"  --- ", 0.0, ""}));

class RealRead : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

TEST_F(RealRead, TheEndingCharacterCanBeDeliveredAgain) {
  strbuf_feed("1.23\r7");
  EXPECT_EQ(intr47(kStrbuf), 1.23);
  // intr83 puts back the carriage return that ended 1.23, so intr7 gets it before the 7.
  intr83();
  EXPECT_EQ(intr7(kStrbuf), '\r');
  EXPECT_EQ(intr47(kStrbuf), 7.0);
  EXPECT_EQ(intr7(kStrbuf), kEndOfData);
}

TEST_F(RealRead, PushedBackDigitStartsTheNumber) {
  strbuf_feed("4.5 ");
  EXPECT_EQ(intr7(kStrbuf), '4');
  intr83();
  EXPECT_EQ(intr47(kStrbuf), 4.5);
}

TEST_F(RealRead, NumbersFollowOneAnother) {
  strbuf_feed("1.5 -2e2,3");
  EXPECT_EQ(intr47(kStrbuf), 1.5);
  EXPECT_EQ(intr47(kStrbuf), -200.0);
  EXPECT_EQ(intr47(kStrbuf), 3.0);
  // The data has run out, so the fourth read gives zero instead of waiting or raising an error.
  EXPECT_EQ(intr47(kStrbuf), 0.0);
  EXPECT_EQ(fbrt::dseg.nowdev, kStrbuf);
}

TEST_F(RealRead, WhatIsWrittenReadsBack) {
  const double values[] = {0.0, 1.0, -3.25, 12345.678, 0.000123456, 1e-300, 6.02e23};
  for (const std::int32_t form1 : {0, -1}) {
    intr52(form1, 14);
    for (const double x : values) {
      intr14(kStrbuf);
      intr48(kStrbuf, x);
      intr13(kStrbuf);
      const double back = intr47(kStrbuf);
      // The tolerance scales with x, so 0.0 must come back exactly.
      EXPECT_NEAR(back, x, std::fabs(x) * 1e-13) << "form1 " << form1 << ", x = " << x;
    }
  }
}

// Reading a device above 8 raises error 3 on every character; when the error
// returns, the read ends as at the end of data instead of skipping for ever.
TEST_F(RealRead, DeviceAbove8IsError3AndEndsTheNumber) {
  EXPECT_THROW(intr47(9), fbrt::Unwind);
  // From here errors return instead of throwing, which lets the reads below finish with zero.
  intr17(0);
  EXPECT_EQ(intr47(-1), 0.0);
  EXPECT_EQ(intr22(), 3);
  EXPECT_EQ(intr47(9), 0.0);
  EXPECT_EQ(intr22(), 3);
}

// Errors still throw here, so this also shows that device 2 raises none.
TEST_F(RealRead, DeviceWithoutInputGivesZero) { EXPECT_EQ(intr47(2), 0.0); }

}  // namespace
