// The command the closing line names for a tool: the tool built beside the
// program (in its own folder, or in the build tree that holds it) by its full
// path, or by its bare name where PATH finds that very file, and the bare
// name where nothing was built beside it.
#include "platform/tool_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

using fbrt::tools::command_for;

void make(const std::string& path, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  fbrt::test::put(path, "#!/bin/sh\n");
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

std::string quoted(const std::string& word) {
  return std::string(1, '\'').append(word).append("'");
}

TEST(ToolCommand, TheToolBuiltBesideTheProgramRunsAsPrinted) {
  const fbrt::test::TempDir t;
  // A build tree, an installation, a stray copy, and a tree whose tool is
  // not executable.
  make(t / "build/CMakeCache.txt", 0644);
  make(t / "build/tools/fbshot/fbshot", 0755);
  make(t / "prefix/bin/fbshot", 0755);
  make(t / "other/fbshot", 0755);
  make(t / "plain/CMakeCache.txt", 0644);
  make(t / "plain/tools/fbshot/fbshot", 0644);
  make(t / "with space/CMakeCache.txt", 0644);
  make(t / "with space/tools/fbshot/fbshot", 0755);
  const std::string built = t / "build/tools/fbshot/fbshot";
  const std::string clock = t / "build/app/clock/tubeclock";
  struct Case {
    const char* what;
    std::string program;
    std::string path;
    std::string command;
  };
  const Case cases[] = {
      {"in the build tree, not on PATH", clock, "/nonexistent", built},
      {"in the build tree and on PATH", clock, "/nonexistent:" + (t / "build/tools/fbshot"),
       "fbshot"},
      {"another fbshot first on PATH", clock, t / "other", built},
      {"deep in the build tree", t / "build/tests/process/x/tapp", "", built},
      {"installed beside it, not on PATH", t / "prefix/bin/tubeclock", "/nonexistent",
       t / "prefix/bin/fbshot"},
      {"installed beside it and on PATH", t / "prefix/bin/tubeclock", t / "prefix/bin", "fbshot"},
      {"nothing beside it, one on PATH", t / "elsewhere/prog", t / "other", "fbshot"},
      {"nothing anywhere", t / "elsewhere/prog", "/nonexistent", "fbshot"},
      {"a tree whose tool cannot run", t / "plain/examples/prog", "/nonexistent", "fbshot"},
      {"no program known", "", "/nonexistent", "fbshot"},
      {"a path the shell must see as one word", t / "with space/app/clock/tubeclock",
       "/nonexistent", quoted(t / "with space/tools/fbshot/fbshot")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(command_for("fbshot", c.program, c.path.c_str()), c.command) << c.what;
  EXPECT_EQ(command_for("fbshot", clock, nullptr), built) << "no PATH at all";
}

TEST(ToolCommand, AQuoteInThePathIsKeptInTheWord) {
  const fbrt::test::TempDir t;
  make(t / "it's/CMakeCache.txt", 0644);
  make(t / "it's/tools/fbview/fbview", 0755);
  EXPECT_EQ(command_for("fbview", t / "it's/app/prog", "/nonexistent"),
            quoted(t.path() + "/it'\\''s/tools/fbview/fbview"));
}

}  // namespace
