// The console device in-process: the pen tracking of its output, and line
// input from a pipe, in particular at the end of input.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "devices/devices.h"
#include "support/fake_terminal.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::test::FakeTerminal;

class Console : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
  FakeTerminal term;
};

struct PenCase {
  std::int32_t x, y, c;
  std::int32_t to_x, to_y;
  std::string written;
};

TEST_F(Console, OutputMovesThePen) {
  const PenCase cases[] = {
      {0, 0, 'A', 8, 0, "A"},
      {100, 32, '\t', 128, 32, "\t"},
      {0, 0, '\t', 64, 0, "\t"},
      {60, 0, '\t', 64, 0, "\t"},
      {63, 0, '\t', 64, 0, "\t"},
      {64, 0, '\t', 128, 0, "\t"},
      {-8, 0, '\t', 0, 0, "\t"},
      {-65, 0, '\t', -64, 0, "\t"},
      {0, 16, '\b', -8, 16, "\b"},
      {200, 48, '\r', 0, 48, "\r"},
      {200, 48, '\n', 0, 64, "\n"},
      {-40, -16, '\n', 0, 0, "\n"},
      {72, 16, 12, 0, 0, "\x1b[2J\x1b[1;1H"},
      {72, 16, 7, 72, 16, ""},
      {8, 0, 0, 16, 0, std::string(1, '\0')},
      {8, 0, 200, 16, 0, "\xc8"},
      {INT_MAX, INT_MAX - 3, 'A', INT_MIN + 7, INT_MAX - 3, "A"},
      {INT_MIN, INT_MAX, '\b', INT_MAX - 7, INT_MAX, "\b"},
      {0, INT_MAX, '\n', 0, INT_MIN + 15, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " char " << c.c);
    for (const std::int32_t device : {0, 1}) {
      dseg.penx = c.x;
      dseg.peny = c.y;
      const std::string out = FakeTerminal::output_of([&] { intr8(device, c.c); });
      EXPECT_EQ(out, c.written);
      EXPECT_EQ(dseg.penx, c.to_x);
      EXPECT_EQ(dseg.peny, c.to_y);
    }
  }
}

// The characters handed out by successive reads of device 0.
std::vector<std::int32_t> reads(int n) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(intr7(0));
  return out;
}

TEST_F(Console, EditedLineWithItsEcho) {
  term.type(
      "ab\b\x7f"
      "cd\x01\r");
  dseg.penx = 40;
  std::vector<std::int32_t> got;
  const std::string echo = FakeTerminal::output_of([&] { got = reads(4); });
  EXPECT_EQ(got, (std::vector<std::int32_t>{'c', 'd', 1, 13}));
  EXPECT_EQ(echo, "ab\b \b\b \bcd^\r\n");
  EXPECT_EQ(dseg.penx, 40);  // echoes do not move the pen
  EXPECT_EQ(dseg.lastch, 13);
  EXPECT_EQ(dseg.kbbufsiz, 4);
}

// A typed Ctrl-Z or NUL is a character like any other; only a read that
// delivers nothing is the end of input.
TEST_F(Console, TypedEndOfFileCharacterDoesNotEndTheLine) {
  term.type(std::string("\x1a\0x\r", 4));
  std::vector<std::int32_t> got;
  const std::string echo = FakeTerminal::output_of([&] { got = reads(4); });
  EXPECT_EQ(got, (std::vector<std::int32_t>{26, 26, 'x', 13}));
  EXPECT_EQ(echo, "^^x\r\n");
}

TEST_F(Console, EndOfInputEndsTheLineKeepingWhatWasTyped) {
  struct Case {
    std::string typed;
    std::vector<std::int32_t> handed_out;  // then 26 for ever
    std::string echo;
  };
  const std::string a127(127, 'a');
  const std::string a126(126, 'a');
  std::vector<std::int32_t> all_a(127, 'a');
  std::vector<std::int32_t> all_a_and_end(126, 'a');
  all_a_and_end.push_back(26);
  const Case cases[] = {
      {"", {26}, ""},
      {"12", {'1', '2', 26}, "12"},
      {"ab\r12\b", {'a', 'b', 13, '1', 26}, "ab\r\n12\b \b"},
      {"1\x1b[A", {'1', 26}, "1"},
      {"1\x1b[P", {'1', 26}, "1"},  // Pause waiting for its key
      {a126, all_a_and_end, a126},
      {a127, all_a, a127},  // a full line; the next read meets the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    fbrt::test::fresh_run_state();
    FakeTerminal input;
    input.type(c.typed);
    input.end_input();
    std::vector<std::int32_t> got;
    std::vector<std::int32_t> expected = c.handed_out;
    expected.insert(expected.end(), 3, 26);
    const std::string echo =
        FakeTerminal::output_of([&] { got = reads(static_cast<int>(expected.size())); });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(echo, c.echo);
    EXPECT_EQ(dseg.lastch, 26);
  }
}

// Keys that wait together, as a paste or key repeat leaves them, edit the
// line as they do typed one by one: special keys leave no trace, an unknown
// sequence swallows the key after it and Pause the next two.
TEST_F(Console, KeysWaitingTogetherEditTheLineOneAfterTheOther) {
  struct Case {
    std::string typed;
    std::vector<std::int32_t> handed_out;
    std::string echo;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[A\x1b[AQQQ\r", {'Q', 'Q', 'Q', 13}, "QQQ\r\n"},
      {"1\x1b[Ax\r", {'1', 'x', 13}, "1x\r\n"},
      {"\x1b[[A\x1b[[B2\r", {'2', 13}, "2\r\n"},
      {"1\x1b[Zx2\r", {'1', '2', 13}, "12\r\n"},
      {"1\x1b[Pxy2\r", {'1', '2', 13}, "12\r\n"},
      {"3\x1b[D\x7f"
       "4\r",
       {'4', 13},
       "3\b \b4\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    fbrt::test::fresh_run_state();
    term.feed(c.typed);
    std::vector<std::int32_t> got;
    const std::string echo =
        FakeTerminal::output_of([&] { got = reads(static_cast<int>(c.handed_out.size()) + 1); });
    std::vector<std::int32_t> expected = c.handed_out;
    expected.push_back(26);  // the end of input: nothing was left over
    EXPECT_EQ(got, expected);
    EXPECT_EQ(echo, c.echo);
  }
}

TEST_F(Console, OpeningEmptiesThePartlyHandedOutLine) {
  term.type("12\r");
  FakeTerminal::output_of([] { EXPECT_EQ(intr7(0), '1'); });
  term.type("xyz");
  FakeTerminal::output_of([] { intr13(0); });
  EXPECT_EQ(dseg.kbinx, 0);
  EXPECT_EQ(dseg.kbbufsiz, 0);
  term.type("9\r");
  std::vector<std::int32_t> got;
  FakeTerminal::output_of([&] { got = reads(2); });
  EXPECT_EQ(got, (std::vector<std::int32_t>{'9', 13}));
}

// A code left waiting by device 1 is taken by the next line read as a key
// that is no special key.
TEST_F(Console, LineInputAfterAKeyboardReadWithACodeWaiting) {
  term.type("\x1b[A");
  EXPECT_EQ(intr7(1), 0);
  term.type("\r");
  std::vector<std::int32_t> got;
  const std::string echo = FakeTerminal::output_of([&] { got = reads(2); });
  EXPECT_EQ(got, (std::vector<std::int32_t>{72, 13}));
  EXPECT_EQ(echo, "H\r\n");
}

}  // namespace
