// Indices and sizes kept in the run-state record lie in application memory,
// where the application may write anything. Whatever they hold, the devices
// that use them read and write only inside their own buffers: nothing outside
// the window changes, and nothing outside the buffer is read.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "core/dseg.h"
#include "core/wrap.h"
#include "support/canary.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::statics;
using fbrt::test::Canary;

// Below the window, inside it past the buffer, and just short of the end of
// the 32-bit range: the sizes below are set to INT32_MAX, so that the index
// stays short of them after one step.
constexpr std::int32_t kExtremes[] = {
    INT32_MIN, INT32_MIN + 1, -4096, -1025,      -1,         128,
    256,       1024,          4096,  0x00FFFFFF, 0x40000000, INT32_MAX - 2,
};

// A pattern no canary byte has, different at every place of a buffer.
template <std::size_t N>
void fill(std::uint8_t (&buffer)[N]) {
  for (std::size_t i = 0; i < N; ++i) buffer[i] = static_cast<std::uint8_t>(1 + i * 7 % 127);
}

template <std::size_t N>
std::int32_t expected(const std::uint8_t (&buffer)[N], std::int32_t index) {
  return buffer[static_cast<std::uint32_t>(index) % N];
}

class RunStateIndices : public ::testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    intr17(0);
  }
};

TEST_F(RunStateIndices, ConsoleLineIndex) {
  fill(dseg.kbbuf);
  for (const std::int32_t v : kExtremes) {
    SCOPED_TRACE(v);
    Canary canary(dseg.kbbuf, v);
    dseg.kbbufsiz = INT32_MAX;  // the line still holds characters at any index
    dseg.kbinx = v;
    EXPECT_EQ(intr7(0), expected(dseg.kbbuf, v));
    EXPECT_EQ(dseg.kbinx, fbrt::wrap_add(v, 1));
    EXPECT_TRUE(canary.intact());
  }
}

TEST_F(RunStateIndices, FileInputIndex) {
  intr24(0, 'I');
  fill(statics.inbuf);
  for (const std::int32_t v : kExtremes) {
    SCOPED_TRACE(v);
    Canary canary(statics.inbuf, v);
    dseg.inbufsiz = INT32_MAX;  // no refill: the byte comes from the buffer
    dseg.ininx = v;
    EXPECT_EQ(intr7(3), expected(statics.inbuf, v));
    EXPECT_EQ(dseg.ininx, fbrt::wrap_add(v, 1));
    EXPECT_TRUE(canary.intact());
  }
}

// Characters go into the block at the index, and the close writes at most the
// block, however many bytes the index claims are waiting.
TEST_F(RunStateIndices, FileOutputIndexAndBlockSize) {
  fbrt::test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const int fd = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  intr24(fd, 'O');
  intr14(3);
  const auto written = [&] {
    struct stat st {};
    fstat(fd, &st);
    return static_cast<std::int64_t>(st.st_size);
  };
  for (const std::int32_t v : kExtremes) {
    SCOPED_TRACE(v);
    Canary canary(statics.outbuf, v);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    dseg.outbufsiz = INT32_MAX;  // the block is never full
    dseg.outinx = v;
    intr8(3, 'Z');
    EXPECT_EQ(statics.outbuf[static_cast<std::uint32_t>(v) % sizeof statics.outbuf], 'Z');
    EXPECT_EQ(dseg.outinx, fbrt::wrap_add(v, 1));
    EXPECT_TRUE(canary.intact());
    intr15(3);
    EXPECT_EQ(written(), std::clamp<std::int64_t>(std::int64_t{v} + 1, 0, sizeof statics.outbuf));
    EXPECT_TRUE(canary.intact());

    // A block size beyond the buffer: the full block written is the buffer.
    if (v <= 1) continue;
    ASSERT_EQ(ftruncate(fd, 0), 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    dseg.outbufsiz = v;
    dseg.outinx = v - 1;
    intr8(3, 'Y');
    EXPECT_EQ(dseg.outinx, 0);
    EXPECT_EQ(written(), std::min<std::int64_t>(v, sizeof statics.outbuf));
  }
  close(fd);
}

// The ring's indices are masked already; stepping them must wrap too.
TEST_F(RunStateIndices, StringBufferIndices) {
  intr14(8);
  fill(dseg.pbuf);
  for (const std::int32_t v : {INT32_MIN, -1, 256, INT32_MAX}) {
    SCOPED_TRACE(v);
    Canary canary(dseg.pbuf, v);
    dseg.pswrite = v;
    dseg.psstart = 1;
    dseg.psread = v;  // nothing left to read
    EXPECT_EQ(intr7(8), 26);
    intr8(8, 'q');
    EXPECT_EQ(dseg.pbuf[static_cast<std::uint32_t>(v) % sizeof dseg.pbuf], 'q');
    EXPECT_EQ(dseg.pswrite, static_cast<std::int32_t>((static_cast<std::uint32_t>(v) + 1) & 255));
    dseg.psread = v;
    EXPECT_EQ(intr7(8), 'q');
    EXPECT_TRUE(canary.intact());
  }
}

}  // namespace
