// What the platform layer writes where the user reads it: the library's notes
// on standard error, also those put together where a signal handler may run,
// and the calls made again when a signal interrupted them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/eintr.h"
#include "platform/notes.h"
#include "platform/signal_line.h"
#include "support/stdout_of.h"

namespace {

using fbrt::SignalLine;

// The text of the line, as the note that writes it puts it between the
// library's name and the line's end.
std::string written(const SignalLine& line) {
  fbrt::test::StdoutCapture err(2);
  fbrt::notes::say(line);
  const std::string out = err.text();
  EXPECT_EQ(out.rfind("fbrt: ", 0), 0u) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  return out.size() < 7 ? "" : out.substr(6, out.size() - 7);
}

TEST(SignalLine, NumbersAsTheReportsWriteThem) {
  const struct {
    std::uint64_t value;
    int min_digits;
    const char* hex;
    const char* decimal;
  } cases[] = {
      {0, 8, "0x00000000", "0"},
      {0x1234, 8, "0x00001234", "4660"},
      {0xFFFFFFFF, 8, "0xffffffff", "4294967295"},
      {std::uint64_t{1} << 32, 8, "0x100000000", "4294967296"},
      {UINT64_MAX, 1, "0xffffffffffffffff", "18446744073709551615"},
      {5, 1, "0x5", "5"},
  };
  for (const auto& c : cases) {
    SignalLine line;
    line.add_hex(c.value, c.min_digits).add(" ").add_decimal(c.value);
    EXPECT_EQ(written(line), std::string(c.hex) + " " + c.decimal) << c.decimal;
  }
}

TEST(SignalLine, WhatDoesNotFitIsCutOffAndTheNoteStillEndsItsLine) {
  SignalLine line;
  const std::string a(400, 'a'), b(400, 'b');
  line.add(a.c_str()).add(b.c_str()).add_decimal(7);
  const std::string out = written(line);
  EXPECT_EQ(out, a + std::string(112, 'b'));
}

TEST(Notes, OneLineEachWithTheLibrarysName) {
  fbrt::test::StdoutCapture err(2);
  fbrt::notes::say("%d bytes could not be written (%s)", 12, "No space left on device");
  fbrt::notes::say("plain");
  EXPECT_EQ(err.text(),
            "fbrt: 12 bytes could not be written (No space left on device)\n"
            "fbrt: plain\n");
}

TEST(Notes, ALongNoteIsCutButStillEndsItsLine) {
  fbrt::test::StdoutCapture err(2);
  const std::string path(3000, 'p');
  fbrt::notes::say("the file %s is missing", path.c_str());
  const std::string out = err.text();
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_EQ(out.rfind("fbrt: the file ppp", 0), 0u);
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST(Eintr, OnlyAnInterruptedCallIsMadeAgain) {
  int calls = 0;
  const auto interrupted_twice = [&] {
    ++calls;
    if (calls <= 2) {
      errno = EINTR;
      return -1;
    }
    return 7;
  };
  EXPECT_EQ(fbrt::again_on_eintr(interrupted_twice), 7);
  EXPECT_EQ(calls, 3);

  calls = 0;
  const auto refused = [&] {
    ++calls;
    errno = EBADF;
    return ssize_t{-1};
  };
  EXPECT_EQ(fbrt::again_on_eintr(refused), -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
