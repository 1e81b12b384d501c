// The file device and the command line in the string buffer device, in whole
// processes on a pty.
#include "support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/sequences.h"

namespace {

namespace fs = std::filesystem;
using fbrt::test::onlcr;
using fbrt::test::PtyProcess;

using fbrt::test::kDoblank;
using fbrt::test::kNoblank;

using fbrt::test::contents;
using fbrt::test::put;
using fbrt::test::TempDir;

// What tapp_files_args writes for the characters device 8 delivers.
std::string codes(const std::string& chars) {
  std::string s;
  for (unsigned char c : chars) s += std::to_string(c) + " ";
  return s + "26 ";
}

TEST(FilesProcess, CommandLineWordsReachTheStringBuffer) {
  std::string long_word;
  for (int i = 0; i < 300; ++i) long_word += static_cast<char>(34 + (i * 5) % 93);  // no "!"
  const std::string long_held = (long_word + " ").substr(301 - 255);
  struct Case {
    std::vector<std::string> words;
    std::string first, reopened;  // what reading delivers, before and after opening again
    bool restarts;
  };
  const Case cases[] = {
      {{}, "", "", false},
      {{"a", "bc"}, "a bc ", "a bc ", false},
      {{long_word}, long_held, long_held, false},
      // The first run reads "!" and restarts: the words are appended again
      // and reading goes on where it stopped.
      {{"!", "x"}, " x ! x ", "! x ! x ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<std::string> argv{fbrt::test::app("tapp_files_args")};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    PtyProcess p(argv);
    p.wait();
    EXPECT_EQ(p.exit_code(), 0);
    const std::string starts = c.restarts ? kNoblank + kNoblank : kNoblank;
    EXPECT_EQ(p.output(),
              onlcr(starts + codes(c.first) + "| " + codes(c.reopened) + kDoblank + "\r\n"));
  }
}

TEST(FilesProcess, BufferedCopyOfAFewMegabytesIsExact) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  // Every byte value, 26 included: the copy counts bytes, it does not stop at 26.
  std::string data(3 * 1024 * 1024 + 777, '\0');
  std::mt19937 random(12345);
  for (char& c : data) c = static_cast<char>(random());
  put(dir / "in", data);
  PtyProcess p({fbrt::test::app("tapp_files"), "copy", dir / "in", dir / "out",
                std::to_string(data.size())});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  const std::string copied = contents(dir / "out");
  EXPECT_EQ(copied.size(), data.size());
  EXPECT_TRUE(copied == data);
}

TEST(FilesProcess, RestartRewindsAttachedFiles) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  put(dir / "in", "abcdef");
  PtyProcess p({fbrt::test::app("tapp_files"), "rewind", dir / "in", dir / "out"});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_EQ(p.output(), onlcr(kNoblank + "ab" + kNoblank + "|abcdef" + kDoblank + "\r\n"));
  EXPECT_EQ(contents(dir / "out"), "1yz");
}

// Nothing attached: device 3 reads and writes descriptor 0, the terminal.
TEST(FilesProcess, UnattachedDeviceUsesTheTerminal) {
  PtyProcess p({fbrt::test::app("tapp_files"), "fd0"});
  ASSERT_TRUE(p.wait_for("<"));
  p.type("k");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_EQ(p.output(), onlcr(kNoblank + "<k>" + kDoblank + "\r\n"));
}

}  // namespace
