// Device 8, the 256-byte ring, through the device intrinsics.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dseg.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;

constexpr std::int32_t kEof = 26;

class StringBuffer : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
};

std::vector<std::int32_t> written(int from, int to) {
  std::vector<std::int32_t> v;
  // Never 26, so a wrong end of data cannot pass for a character.
  for (int i = from; i < to; ++i) v.push_back(100 + i % 150);
  return v;
}

void write8(const std::vector<std::int32_t>& chars) {
  for (std::int32_t c : chars) intr8(8, c);
}

// Reads up to and not including the first 26.
std::vector<std::int32_t> read8() {
  std::vector<std::int32_t> got;
  for (std::int32_t c; (c = intr7(8)) != kEof && got.size() <= 256;) got.push_back(c);
  return got;
}

TEST_F(StringBuffer, EmptyAtStart) {
  EXPECT_EQ(intr7(8), kEof);
  EXPECT_EQ(dseg.lastch, kEof);
  intr13(8);
  EXPECT_EQ(intr7(8), kEof);
}

TEST_F(StringBuffer, ReadsBackInOrderThenEndOfDataEveryTime) {
  const auto chars = written(0, 5);
  write8(chars);
  EXPECT_EQ(read8(), chars);
  EXPECT_EQ(intr7(8), kEof);
  EXPECT_EQ(intr7(8), kEof);
  // Reading removes nothing: opening for input reads it all again.
  intr13(8);
  EXPECT_EQ(read8(), chars);
  // Characters written after everything was read are read next.
  write8(written(5, 7));
  EXPECT_EQ(read8(), written(5, 7));
}

TEST_F(StringBuffer, OpeningForOutputEmptiesTheRing) {
  write8(written(0, 5));
  intr7(8);
  intr14(8);
  EXPECT_EQ(intr7(8), kEof);
  intr13(8);
  EXPECT_EQ(intr7(8), kEof);
  write8(written(9, 11));
  EXPECT_EQ(read8(), written(9, 11));
}

// The ring holds at most 255 characters; writing more drops the oldest, and
// the reader skips what was dropped.
TEST_F(StringBuffer, OverflowKeepsTheNewest255) {
  struct Case {
    int first_write, reads_between, second_write;
  };
  for (const Case& c : {Case{300, 0, 0}, Case{255, 0, 0}, Case{256, 0, 0}, Case{10, 4, 250},
                        Case{10, 10, 250}, Case{200, 150, 200}}) {
    SCOPED_TRACE(std::to_string(c.first_write) + "/" + std::to_string(c.reads_between) + "/" +
                 std::to_string(c.second_write));
    fbrt::test::fresh_run_state();
    const int total = c.first_write + c.second_write;
    write8(written(0, c.first_write));
    for (int i = 0; i < c.reads_between; ++i) intr7(8);
    write8(written(c.first_write, total));
    const int oldest = total > 255 ? total - 255 : 0;
    const int next = std::max(oldest, c.reads_between);
    EXPECT_EQ(read8(), written(next, total));
    intr13(8);
    EXPECT_EQ(read8(), written(oldest, total));
  }
}

TEST_F(StringBuffer, KeepsTheLow8Bits) {
  write8({0x141, -1, 256 + 26, 0x7FFFFF30});
  EXPECT_EQ(intr7(8), 0x41);
  EXPECT_EQ(intr7(8), 255);
  EXPECT_EQ(intr7(8), 26);
  EXPECT_EQ(intr7(8), 0x30);
  EXPECT_EQ(intr7(8), kEof);
}

TEST_F(StringBuffer, PushBackRepeatsTheLastCharacterRead) {
  write8({'a', 'b'});
  EXPECT_EQ(intr7(8), 'a');
  intr83();
  EXPECT_EQ(intr7(8), 'a');
  EXPECT_EQ(intr7(8), 'b');
  EXPECT_EQ(intr7(8), kEof);
  intr83();
  EXPECT_EQ(intr7(8), kEof);
}

}  // namespace
