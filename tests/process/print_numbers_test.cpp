// The guide's way of reading a file of numbers, as the print_numbers example
// does it: each number of the file named on the command line and their sum.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/pty.h"

namespace {

struct Case {
  const char* what;
  const char* file;  // nullptr: no file of that name
  const char* printed;
  int status;
};

TEST(PrintNumbers, PrintsEachNumberOfTheFileAndTheirSum) {
  const Case cases[] = {
      {"numbers between other characters", "3\n-4 10,\n1_000 x\n", "3\n-4\n10\n1000\nsum 1009\n",
       0},
      {"last number without a line end", "7 8", "7\n8\nsum 15\n", 0},
      {"no numbers", "none here\n", "sum 0\n", 0},
      {"a file that cannot be opened", nullptr, "cannot open ", 1},
  };
  fbrt::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir / "numbers.txt";
    std::remove(name.c_str());
    if (c.file) fbrt::test::put(name, c.file);
    fbrt::test::PtyProcess p({fbrt::test::built("examples/example_print_numbers"), name},
                             {"FRAMEBUFFER=" + (dir / "fb")});
    p.wait();
    // Line ends as the program wrote them, without the terminal's own CR.
    std::string out = p.output();
    std::erase(out, '\r');
    EXPECT_EQ(p.exit_code(), c.status) << p.errors();
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(out.find("RUN-TIME ERROR"), std::string::npos) << out;
  }
}

}  // namespace
