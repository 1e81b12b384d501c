// The capture of standard output that the unit tests read the terminal
// sequences through: it must neither stall a call that writes much nor stay
// switched on when a call unwinds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/stdout_of.h"

namespace {

using fbrt::test::output_of;

TEST(OutputCapture, TakesWhatStdioAndPlainWritesPutOut) {
  const std::string out = output_of([] {
    std::printf("printed ");
    std::fflush(stdout);
    ASSERT_EQ(write(1, "written ", 8), 8);
    std::printf("buffered");  // left in stdio's buffer
  });
  EXPECT_EQ(out, "printed written buffered");
}

// More than a pipe holds, written while nothing reads it.
TEST(OutputCapture, TakesMoreThanAPipeHolds) {
  const std::string block(1 << 20, 'x');
  const std::string out = output_of([&] {
    for (std::size_t at = 0; at < block.size();) {
      const ssize_t n = write(1, block.data() + at, block.size() - at);
      ASSERT_GT(n, 0);
      at += static_cast<std::size_t>(n);
    }
  });
  EXPECT_EQ(out.size(), block.size());
  EXPECT_EQ(out, block);
}

// What standard output is: its file's device and number.
std::pair<dev_t, ino_t> standard_output() {
  struct stat st {};
  fstat(1, &st);
  return {st.st_dev, st.st_ino};
}

TEST(OutputCapture, AThrowPutsStandardOutputBackForTheNextCapture) {
  const auto before = standard_output();
  EXPECT_THROW(output_of([] {
                 std::printf("before the throw");
                 throw std::runtime_error("unwound");
               }),
               std::runtime_error);
  EXPECT_EQ(standard_output(), before);
  EXPECT_EQ(output_of([] { std::printf("next"); }), "next");
  EXPECT_EQ(standard_output(), before);
}

}  // namespace
