// Decimal and hexadecimal input and output, on the string buffer device as an
// in-memory character source and sink.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/dseg.h"
#include "core/errors.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;

class Conversions : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }

  // Puts the text into device 8 and opens it for reading.
  static void source(const std::string& text) {
    intr14(8);
    for (unsigned char c : text) intr8(8, c);
    intr13(8);
  }

  // What is left to read on device 8.
  static std::string rest() {
    std::string s;
    for (std::int32_t c; (c = intr7(8)) != 26;) s += static_cast<char>(c);
    return s;
  }

  template <class F>
  static std::string written(F&& write) {
    intr14(8);
    write();
    intr13(8);
    return rest();
  }
};

struct InputCase {
  const char* text;
  std::int32_t value;
  const char* rest;  // left unread after the number
};

TEST_F(Conversions, DecimalInput) {
  const InputCase cases[] = {
      {"  42\r", 42, ""},
      {"-17,", -17, ""},
      {"1_000_000", 1000000, ""},
      {"-_5", -5, ""},
      {"--5", 5, ""},
      {"- 5", 5, ""},
      {"-x-5", -5, ""},
      {"12-5", 12, "5"},
      {"7 8", 7, "8"},
      {"2147483647", INT_MAX, ""},
      {"2147483648", INT_MIN, ""},
      {"-2147483648", INT_MIN, ""},
      {"4294967296", 0, ""},
      {"4294967297x", 1, ""},
      {"", 0, ""},
      {"-", 0, ""},
      {"12", 12, ""},
      {"abc", 0, ""},
      {"_9_", 9, ""},
      {"007", 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    source(c.text);
    EXPECT_EQ(intr10(8), c.value);
    EXPECT_EQ(dseg.nowdev, 8);
    EXPECT_EQ(rest(), c.rest);
  }
}

TEST_F(Conversions, NumbersInARowAndTheEndingCharacterPushedBack) {
  source("12-5,-3");
  EXPECT_EQ(intr10(8), 12);
  intr83();
  EXPECT_EQ(intr7(8), '-');  // the character that ended 12, once more
  EXPECT_EQ(intr10(8), 5);
  EXPECT_EQ(intr10(8), -3);
  EXPECT_EQ(intr10(8), 0);
}

TEST_F(Conversions, HexInput) {
  const InputCase cases[] = {
      {"ff\r", 255, ""},
      {"x1A ", 26, ""},
      {"123456789", 0x12345678, "9"},
      {"-1", 1, ""},
      {"_F_F", 255, ""},
      {"", 0, ""},
      {"FFFFFFFF", -1, ""},
      {"7fffffffz", INT_MAX, "z"},
      {"80000000", INT_MIN, ""},
      {"ab cd", 0xAB, "cd"},
      {"Gg0", 0, ""},
      {"deadBEEF1", static_cast<std::int32_t>(0xDEADBEEF), "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    source(c.text);
    EXPECT_EQ(intr26(8), c.value);
    EXPECT_EQ(dseg.nowdev, 8);
    EXPECT_EQ(rest(), c.rest);
  }
}

struct OutputCase {
  std::int32_t value;
  const char* decimal;
  const char* hex;
};

TEST_F(Conversions, Output) {
  const OutputCase cases[] = {
      {0, "0", "00000000"},
      {-1, "-1", "FFFFFFFF"},
      {255, "255", "000000FF"},
      {10, "10", "0000000A"},
      {1000000, "1000000", "000F4240"},
      {INT_MAX, "2147483647", "7FFFFFFF"},
      {INT_MIN, "-2147483648", "80000000"},
      {static_cast<std::int32_t>(0x1A2B3C4D), "439041101", "1A2B3C4D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(written([&] { intr11(8, c.value); }), c.decimal);
    EXPECT_EQ(written([&] { intr27(8, c.value); }), c.hex);
    // What is written reads back as the same number.
    source(c.decimal);
    EXPECT_EQ(intr10(8), c.value);
    source(c.hex);
    EXPECT_EQ(intr26(8), c.value);
  }
}

// With error 3 not trapped, a read from a device that does not exist ends
// the number as the end of data would, instead of scanning for ever.
TEST_F(Conversions, InputFromNoDeviceEndsAtTheFailingRead) {
  intr17(static_cast<std::int32_t>(~(1u << 2)));
  EXPECT_EQ(intr10(9), 0);
  EXPECT_EQ(intr22(), 3);
  EXPECT_EQ(intr26(-1), 0);
  EXPECT_EQ(intr22(), 3);
  dseg.lastch = '7';
  intr83();
  EXPECT_EQ(intr10(256), 7);  // the pushed-back digit, then the failing read
  EXPECT_EQ(intr22(), 3);
  dseg.lastch = 'c';
  intr83();
  EXPECT_EQ(intr26(9), 12);
  EXPECT_EQ(intr22(), 3);
}

TEST_F(Conversions, InputFromNoDeviceAbortsWhenTrapped) {
  EXPECT_THROW(intr10(9), fbrt::Unwind);
  EXPECT_THROW(intr26(9), fbrt::Unwind);
}

TEST_F(Conversions, OutputNamesTheCurrentDevice) {
  intr14(8);
  intr11(0x108, 5);  // the font bits do not matter for writing
  EXPECT_EQ(dseg.nowdev, 0x108);
  intr13(8);
  EXPECT_EQ(rest(), "5");
}

}  // namespace
