// The keyboard device and the raw key read, in-process with standard input
// replaced by a pipe (the process tests type the same on a real terminal).
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/errors.h"
#include "devices/devices.h"
#include "devices/keycodes.h"
#include "support/fake_terminal.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::test::FakeTerminal;

struct Key {
  int code;
  const char* after_esc;
};

// The console's sequences (the bytes after ESC) and the codes they stand for.
const Key kKeys[] = {
    {16, "q"},    {17, "w"},    {18, "e"},    {19, "r"},    {20, "t"},    {21, "y"},
    {22, "u"},    {23, "i"},    {24, "o"},    {25, "p"},    {30, "a"},    {31, "s"},
    {32, "d"},    {33, "f"},    {34, "g"},    {35, "h"},    {36, "j"},    {37, "k"},
    {38, "l"},    {44, "z"},    {45, "x"},    {46, "c"},    {47, "v"},    {48, "b"},
    {49, "n"},    {50, "m"},    {59, "[[A"},  {60, "[[B"},  {61, "[[C"},  {62, "[[D"},
    {63, "[[E"},  {64, "[17~"}, {65, "[18~"}, {66, "[19~"}, {67, "[20~"}, {68, "[21~"},
    {69, "[P"},   {71, "[1~"},  {72, "[A"},   {73, "[5~"},  {75, "[D"},   {76, "[G"},
    {77, "[C"},   {79, "[4~"},  {80, "[B"},   {81, "[6~"},  {82, "[2~"},  {83, "[3~"},
    {84, "[25~"}, {85, "[26~"}, {86, "[28~"}, {87, "[29~"}, {88, "[31~"}, {89, "[32~"},
    {90, "[33~"}, {91, "[34~"},
};
constexpr int kPause = 69;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { fbrt::test::fresh_run_state(); }
  FakeTerminal term;
};

TEST(KeyTable, EverySlotHoldsItsSequenceShiftedInAtTheLowEnd) {
  std::uint32_t expected[76] = {};
  for (const Key& k : kKeys) {
    std::uint32_t v = 0;
    for (const char* p = k.after_esc; *p; ++p) v = v * 256 + static_cast<unsigned char>(*p);
    expected[k.code - 16] = v;
  }
  for (int i = 0; i < 76; ++i) EXPECT_EQ(fbrt::scntbl[i], expected[i]) << "code " << i + 16;
  EXPECT_EQ(fbrt::scntbl[72 - 16], 0x5B41u);
}

TEST_F(Keyboard, EverySpecialKeyIsZeroThenItsCode) {
  for (const Key& k : kKeys) {
    if (k.code == kPause) continue;
    SCOPED_TRACE(k.after_esc);
    term.type(std::string("\x1b") + k.after_esc);
    EXPECT_EQ(intr33(), -1);
    EXPECT_EQ(fbrt::chin1(), 0);
    EXPECT_EQ(dseg.lastch, 0);
    EXPECT_EQ(intr33(), -1);  // the code is waiting
    dseg.lastch = 'q';
    EXPECT_EQ(fbrt::chin1(), k.code);
    EXPECT_EQ(dseg.lastch, 'q');  // delivering the code leaves lastch alone
    EXPECT_EQ(intr33(), 0);
  }
}

TEST_F(Keyboard, EverySpecialKeyIsMinusItsCodeInARawRead) {
  for (const Key& k : kKeys) {
    if (k.code == kPause) continue;
    SCOPED_TRACE(k.after_esc);
    term.type(std::string("\x1b") + k.after_esc);
    dseg.lastch = 'q';
    EXPECT_EQ(intr89(), -k.code);
    EXPECT_EQ(dseg.lastch, 'q');
    EXPECT_EQ(dseg.scancode, 0);
    EXPECT_EQ(intr33(), 0);
  }
}

// A sequence that is not in the table gives 0 with nothing waiting.
TEST_F(Keyboard, SequencesThatAreNoKey) {
  struct Case {
    std::string typed;
    std::int32_t code;
  };
  const Case cases[] = {
      {"\x1b[Z", 0},
      {"\x1bQ", 0},                   // Alt with an upper-case letter
      {"\x1b\x1b", 0},                // Alt with Esc
      {"\x1b[11~", 0},                // F1 of other terminals
      {"\x1b[1;5A", 0},               // longer than any sequence of the table
      {std::string("\x1b\0", 2), 0},  // an empty slot is no sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    term.type(c.typed);
    EXPECT_EQ(fbrt::chin1(), 0);
    EXPECT_EQ(dseg.scancode, c.code);
    if (c.code != 0) {
      EXPECT_EQ(fbrt::chin1(), c.code);
    }
    EXPECT_EQ(intr33(), 0);
    term.type(c.typed);
    EXPECT_EQ(intr89(), -c.code);
  }
}

// Keys typed faster than the program reads them (a paste, key repeat while
// it draws, a slow link) wait together; each is read as it would be on its
// own. A sequence ends where the console's sequences end, and a byte that
// cannot be part of it there (another key's ESC, Enter) is the next key.
struct Together {
  const char* what;
  std::string typed;
  std::vector<std::int32_t> device1;  // reads of device 1 until the input ends
  std::vector<std::int32_t> raw;      // reads of intr89 until the input ends
};

const Together kTogether[] = {
    {"three Up, then QQQ",
     "\x1b[A\x1b[A\x1b[AQQQ",
     {0, 72, 0, 72, 0, 72, 'Q', 'Q', 'Q'},
     {-72, -72, -72, 'Q', 'Q', 'Q'}},
    {"Up, then x", "\x1b[Ax", {0, 72, 'x'}, {-72, 'x'}},
    {"F1, F2", "\x1b[[A\x1b[[B", {0, 59, 0, 60}, {-59, -60}},
    {"F6, Shift+F8", "\x1b[17~\x1b[34~", {0, 64, 0, 91}, {-64, -91}},
    {"Alt+x, Alt+y, z", "\x1bx\x1byz", {0, 45, 0, 21, 'z'}, {-45, -21, 'z'}},
    {"Alt+Q, q", "\x1bQq", {0, 'q'}, {0, 'q'}},
    {"an unknown sequence, then a", "\x1b[Za", {0, 'a'}, {0, 'a'}},
    {"a longer unknown sequence, then Down", "\x1b[1;5A\x1b[B", {0, 0, 80}, {0, -80}},
    {"Alt+Esc, then [ and A", "\x1b\x1b[A", {0, '[', 'A'}, {0, '[', 'A'}},
    {"F1 to F5 end one byte after [[", "\x1b[[[A", {0, 'A'}, {0, 'A'}},
    {"Alt+[, then Up", "\x1b[\x1b[A", {0, 0, 72}, {0, -72}},
    {"Alt+[, then Enter", "\x1b[\r", {0, 13}, {0, 13}},
    {"F1 cut short, then Esc alone", "\x1b[[\x1b", {0, 27}, {0, 27}},
    {"Pause swallows x", "\x1b[Pxy", {0, 'y'}, {0, 'y'}},
    {"Up, then Delete", "\x1b[A\x7f", {0, 72, 8}, {-72, 8}},
};

TEST_F(Keyboard, KeysWaitingTogetherAreReadOneAfterTheOther) {
  for (const Together& t : kTogether) {
    SCOPED_TRACE(t.what);
    const auto until_the_end = [&](auto read, std::int32_t end, std::size_t n) {
      term.feed(t.typed);
      std::vector<std::int32_t> got;
      for (std::size_t i = 0; i < n; ++i) got.push_back(read());
      EXPECT_EQ(read(), end) << "more keys than expected";
      EXPECT_EQ(intr33(), 0);
      return got;
    };
    EXPECT_EQ(until_the_end(fbrt::chin1, 26, t.device1.size()), t.device1);
    EXPECT_EQ(until_the_end(intr89, 0, t.raw.size()), t.raw);
  }
}

// Between the keys, the key-waiting test sees the next one.
TEST_F(Keyboard, TheNextKeyIsWaitingBehindASequence) {
  term.feed("\x1b[A\x1b[B");
  EXPECT_EQ(fbrt::chin1(), 0);
  EXPECT_EQ(fbrt::chin1(), 72);
  EXPECT_EQ(intr33(), -1);
  EXPECT_EQ(fbrt::chin1(), 0);
  EXPECT_EQ(fbrt::chin1(), 80);
  EXPECT_EQ(intr33(), 0);
}

// The byte that ended a sequence by not belonging to it counts as waiting,
// and opening the device throws it away with the rest.
TEST_F(Keyboard, OpeningThrowsAwayTheByteAfterASequence) {
  term.feed(
      "\x1b[\x1b"
      "ab");
  EXPECT_EQ(fbrt::chin1(), 0);
  EXPECT_EQ(intr33(), -1);
  intr13(1);
  EXPECT_EQ(intr33(), 0);
  EXPECT_EQ(fbrt::chin1(), 26);
}

TEST_F(Keyboard, SingleBytes) {
  struct Case {
    std::string typed;
    std::int32_t device1, raw;
  };
  const Case cases[] = {
      {"\x1b", 27, 27}, {"\x7f", 8, 8},  {"\b", 8, 8},       {std::string(1, '\0'), 26, 0},
      {"\x1a", 26, 26}, {"a", 'a', 'a'}, {"\xff", 255, 255}, {"\r", 13, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    term.type(c.typed);
    EXPECT_EQ(fbrt::chin1(), c.device1);
    EXPECT_EQ(dseg.lastch, c.device1);
    term.type(c.typed);
    dseg.lastch = -5;
    EXPECT_EQ(intr89(), c.raw);
    EXPECT_EQ(dseg.lastch, -5);
  }
}

TEST_F(Keyboard, PauseSwallowsTheNextKey) {
  term.type("\x1b[P");
  term.end_input();  // the key after Pause: the end of input
  EXPECT_EQ(fbrt::chin1(), 0);
  EXPECT_EQ(dseg.scancode, 0);
  EXPECT_EQ(intr89(), 0);
}

TEST_F(Keyboard, CtrlC) {
  term.type("\x03");
  try {
    fbrt::chin1();
    FAIL() << "no abort";
  } catch (const fbrt::Unwind& u) {
    EXPECT_EQ(u.to, fbrt::Unwind::To::shutdown);
    EXPECT_EQ(u.result, 3);
  }
  EXPECT_EQ(dseg.errnum, 0);

  intr75(7);
  EXPECT_EQ(dseg.ctcflag, -1);
  term.type("\x03\x03");
  EXPECT_EQ(fbrt::chin1(), 3);
  EXPECT_EQ(intr76(), -1);
  EXPECT_EQ(intr76(), 0);
  EXPECT_EQ(intr89(), 3);  // the raw read has no Ctrl-C handling
  EXPECT_EQ(intr76(), 0);

  intr75(0);
  term.type("\x03");
  EXPECT_EQ(intr89(), 3);  // not even under policy 0
}

TEST_F(Keyboard, OpeningThrowsAwayTypeAheadAndTheWaitingCode) {
  term.type("\x1b[A");
  EXPECT_EQ(fbrt::chin1(), 0);
  term.type("abc");
  intr13(1);
  EXPECT_EQ(dseg.scancode, 0);
  EXPECT_EQ(intr33(), 0);
  term.type("d");
  EXPECT_EQ(intr7(1), 'd');
}

TEST_F(Keyboard, EndOfInput) {
  term.type("a");
  term.end_input();
  EXPECT_EQ(intr7(1), 'a');
  EXPECT_EQ(intr7(1), 26);
  EXPECT_EQ(dseg.lastch, 26);
  EXPECT_EQ(intr89(), 0);
  EXPECT_EQ(intr33(), 0);
  intr13(1);  // nothing to throw away; must not wait
  EXPECT_EQ(intr7(1), 26);
}

}  // namespace
