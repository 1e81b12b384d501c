// Sound files: intr103 hands the name to aplay untouched, in a child that
// ends with status 0. A recording stand-in for aplay comes first on PATH.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/children.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

namespace fs = std::filesystem;

// Records its arguments (each ended by a zero byte) and where its standard
// descriptors lead, and fails, which the child must not pass on.
constexpr const char* kStandIn = R"(#!/bin/sh
in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)
printf '%s\n' "$in" "$out" "$err" > "$FBRT_TEST_RECORD.fds"
printf '%s\0' "$@" > "$FBRT_TEST_RECORD"
exit 7
)";

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> split(const std::string& s, char end) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : s) {
    if (c == end) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

enum class Text { packed, zero_terminated };

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
    fbrt::test::fresh_run_state();
    ASSERT_TRUE(temp_.ok());
    dir_ = temp_.path();
    std::ofstream(dir_ + "/aplay") << kStandIn;
    chmod((dir_ + "/aplay").c_str(), 0755);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    setenv("FBRT_TEST_RECORD", (dir_ + "/record").c_str(), 1);
  }
  void TearDown() override {
    if (dir_.empty()) return;
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("FBRT_TEST_RECORD");
  }

  // The name in application memory, followed by bytes that are not part of
  // it.
  fbrt::Addr text(const std::string& name, Text form) {
    const auto n = static_cast<fbrt::Addr>(name.size());
    const fbrt::Addr a = intr3(static_cast<std::int32_t>(n / 4 + 2));
    std::memcpy(fbrt::ptr(a), name.data(), n);
    if (form == Text::packed) {
      fbrt::poke8(a + n - 1, fbrt::peek8(a + n - 1) | 0x80u);
      fbrt::poke8(a + n, 'X');
    } else {
      fbrt::poke8(a + n, 0);
      fbrt::poke8(a + n + 1, 'X');
    }
    return a;
  }

  struct Played {
    std::vector<std::string> args;
    std::vector<std::string> descriptors;
    int status = -1;
  };

  Played play(fbrt::Addr name) {
    EXPECT_EQ(intr103(name), name);
    Played p;
    int status = 0;
    if (waitpid(-1, &status, 0) > 0 && WIFEXITED(status)) p.status = WEXITSTATUS(status);
    p.args = split(contents(dir_ + "/record"), '\0');
    p.descriptors = split(contents(dir_ + "/record.fds"), '\n');
    fs::remove(dir_ + "/record");
    fs::remove(dir_ + "/record.fds");
    return p;
  }

  fbrt::test::TempDir temp_;
  std::string dir_;
  std::string old_path_;
};

TEST_F(Player, NameReachesAplayAsOneFileName) {
  const std::string names[] = {
      "tick.wav",
      "my sound.wav",
      "it's \"loud\"; echo no > " + dir_ + "/shell.wav",
      "$(touch " + dir_ + "/shell) `touch " + dir_ + "/shell`.wav",
      "*.wav",
      "-D hw:0",  // a file name, not an option
      "-",        // aplay's standard input: nothing but /dev/null
      "x",
  };
  for (const Text form : {Text::packed, Text::zero_terminated}) {
    for (const auto& name : names) {
      SCOPED_TRACE(name);
      const Played p = play(text(name, form));
      EXPECT_EQ(p.status, 0);
      EXPECT_EQ(p.args, (std::vector<std::string>{"-q", "--", name}));
      EXPECT_EQ(p.descriptors, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/shell"));
  EXPECT_FALSE(fs::exists(dir_ + "/shell.wav"));
}

TEST_F(Player, PackedTextEndsAtTheMarkedCharacter) {
  // Bit 7 ends the name before a zero byte does, and is cleared in it.
  const fbrt::Addr a = intr3(4);
  std::memcpy(fbrt::ptr(a),
              "ab\xE3"
              "d\0",
              5);
  EXPECT_EQ(play(a).args, (std::vector<std::string>{"-q", "--", "abc"}));
  // A name that is empty at once still goes to aplay, which finds no file.
  fbrt::poke8(a, 0);
  EXPECT_EQ(play(a).args, (std::vector<std::string>{"-q", "--", ""}));
}

TEST_F(Player, NamesUpToTheLongestPath) {
  const std::string longest(PATH_MAX - 1, 'n');
  const Played p = play(text(longest, Text::zero_terminated));
  ASSERT_EQ(p.args.size(), 3u);
  EXPECT_EQ(p.args[2], longest);
  // No end within a path's length: no file could have that name, nothing
  // is started.
  const fbrt::Addr unended = text(std::string(PATH_MAX, 'n'), Text::zero_terminated);
  EXPECT_EQ(intr103(unended), unended);
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
