// Keys read through the graphics text device: one byte of standard input
// (here a pipe) per read, the delete key as backspace, echoed as a glyph.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <string>

#include "core/dseg.h"
#include "graphics/textdev.h"
#include "support/fake_terminal.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using namespace fbrt;

class PipedInput : public testing::Test {
 protected:
  void SetUp() override {
    test::fresh_run_state();
    test::fake_screen(640, 480, 8);
    openo6();
  }
  // Standard input holds `bytes` and then ends.
  void feed(const std::string& bytes) { terminal_.feed(bytes); }
  test::FakeTerminal terminal_;
};

bool shows(i32 x, int c) {
  for (i32 r = 0; r < 16; ++r)
    for (i32 k = 0; k < 8; ++k) {
      const bool set = (peek8(dseg.pfont16 + static_cast<Addr>(c * 16 + r)) << k) & 0x80;
      if (intr44(x + k, r) != (set ? 7 : 0)) return false;
    }
  return true;
}

TEST_F(PipedInput, KeysAreReturnedRecordedAndEchoed) {
  feed(std::string("a\x7f\x1b\0", 4));
  struct Step {
    std::int32_t returned;
    int glyph;  // drawn at the next cell
  };
  const Step steps[] = {{'a', 'a'}, {8, 8}, {27, 27}, {0, 0}};
  i32 x = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(intr7(6), s.returned);
    EXPECT_EQ(dseg.lastch, s.returned);
    EXPECT_TRUE(shows(x, s.glyph)) << "glyph " << s.glyph;
    x += 8;
    EXPECT_EQ(dseg.penx, x);
  }
  EXPECT_FALSE(shows(0, 0));
}

// At the end of input the device says so, as the keyboard does, and draws
// nothing: a reader of numbers stops there instead of reading 0 for ever.
TEST_F(PipedInput, EndOfInputDeliversEndOfDataUndrawn) {
  feed("");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(intr7(6), end_of_data);
    EXPECT_EQ(dseg.lastch, end_of_data);
  }
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_TRUE(shows(0, 0));
  feed("-");
  EXPECT_EQ(intr10(6), 0);
  feed("12");
  EXPECT_EQ(intr10(6), 12);
  EXPECT_TRUE(shows(0, '-'));
  EXPECT_TRUE(shows(8, '1'));
  EXPECT_TRUE(shows(16, '2'));
  EXPECT_EQ(dseg.penx, 24);
}

TEST_F(PipedInput, LineEndsMoveThePenInsteadOfDrawing) {
  feed("xy\r\n");
  for (int i = 0; i < 4; ++i) intr7(6);
  EXPECT_EQ(dseg.lastch, 10);
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_EQ(dseg.peny, 16);
  EXPECT_TRUE(shows(0, 'x'));
  EXPECT_TRUE(shows(8, 'y'));
}

TEST_F(PipedInput, PushBackAnswersWithoutReading) {
  feed("kl");
  EXPECT_EQ(intr7(6), 'k');
  intr83();
  EXPECT_EQ(intr7(6), 'k');
  EXPECT_EQ(dseg.penx, 8);
  EXPECT_EQ(intr7(6), 'l');
}

// Opening for input throws away what was typed before.
TEST_F(PipedInput, OpeningDiscardsWaitingKeys) {
  feed("zzz");
  intr13(6);
  EXPECT_EQ(intr7(6), end_of_data);
}

}  // namespace
