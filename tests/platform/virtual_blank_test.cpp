// The virtual framebuffer's stand-in vertical blank: blanks on the multiples
// of the file's frame period on CLOCK_MONOTONIC, the rate kept in the file,
// and FBIO_WAITFORVSYNC waiting for the next one, through signals. The waits
// are checked against the clock with lower bounds only: a loaded machine
// makes a wait end later, never earlier.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/framebuffer.h"
#include "platform/framebuffer_virtual.h"
#include "platform/ticks.h"
#include "support/children.h"
#include "support/files.h"
#include "support/virtualfb.h"

namespace {

using namespace fbrt::fbdev;

using fbrt::test::configure_virtual_with;
using fbrt::ticks::next_tick;
using fbrt::ticks::now_ns;

TEST(VirtualBlank, BlanksFallOnTheMultiplesOfThePeriod) {
  constexpr std::int64_t k60 = 16'666'667;
  const struct {
    std::int64_t now, period, next;
  } cases[] = {
      {0, 100, 100},
      {1, 100, 100},
      {99, 100, 100},
      {100, 100, 200},  // exactly on a blank: the one after it
      {101, 100, 200},
      {5 * k60 + 3, k60, 6 * k60},
      {(std::int64_t{1} << 62) + 7, k60, ((std::int64_t{1} << 62) / k60 + 1) * k60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_tick(c.now, c.period), c.next) << c.now << " " << c.period;
    // The blank after it is one period later: no drift from one to the next.
    EXPECT_EQ(next_tick(c.next, c.period), c.next + c.period) << c.now;
  }
}

TEST(VirtualBlank, TheRateIsTheFilesAnd60HzWhereItGivesNone) {
  const struct {
    std::uint32_t hz;
    std::int64_t period;
  } cases[] = {
      {0, fbrt::ticks::kStandInPeriodNs},  // a file made before the rate was kept
      {60, fbrt::ticks::kStandInPeriodNs},   {75, 13'333'333}, {1000, 1'000'000},
      {1001, fbrt::ticks::kStandInPeriodNs},  // no rate this device keeps
  };
  for (const auto& c : cases) {
    VirtualHeader h;
    h.refresh_hz = c.hz;
    EXPECT_EQ(blank_period_ns(h), c.period) << c.hz;
  }
}

TEST(VirtualBlank, TheSetting) {
  const struct {
    const char* text;
    bool ok;
    std::uint32_t hz;
  } cases[] = {{"60", true, 60}, {"1", true, 1},     {"1000", true, 1000},
               {"0", false, 0},  {"1001", false, 0}, {"60Hz", false, 0},
               {"", false, 0},   {"-60", false, 0},  {"4294967356", false, 0}};
  for (const auto& c : cases) {
    std::uint32_t hz = 0;
    EXPECT_EQ(parse_refresh(c.text, hz), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(hz, c.hz) << c.text;
    }
  }
}

// A device made with FBRT_VIRTUAL_HZ=`hz`.
class VirtualBlankDevice : public testing::Test {
 protected:
  void make(const char* hz) {
    configure_virtual_with("FBRT_VIRTUAL_HZ", hz);
    std::snprintf(where_.path, sizeof where_.path, "%s", (dir_ / "fb").c_str());
    fd_ = virtual_ops.open(where_);
    ASSERT_GE(fd_, 0);
    ASSERT_TRUE(read_header(fd_, header_));
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    configure_virtual();
  }
  fbrt::test::TempDir dir_;
  Location where_;
  int fd_ = -1;
  VirtualHeader header_;
};

TEST_F(VirtualBlankDevice, ANewFileKeepsItsRateAndAnExistingOneTheRateItHas) {
  make("20");
  EXPECT_EQ(header_.refresh_hz, 20u);
  configure_virtual_with("FBRT_VIRTUAL_HZ", "100");
  const int fd = virtual_ops.open(where_);
  ASSERT_GE(fd, 0);
  VirtualHeader h;
  ASSERT_TRUE(read_header(fd, h));
  close(fd);
  EXPECT_EQ(h.refresh_hz, 20u);
}

TEST_F(VirtualBlankDevice, ARateThatIsNoneIsTheDefault) {
  make("0");
  EXPECT_EQ(header_.refresh_hz, kVirtualRefreshHz);
}

TEST_F(VirtualBlankDevice, AWaitEndsAtTheNextBlankAndTheNextWaitAtTheOneAfter) {
  make("20");
  const std::int64_t period = blank_period_ns(header_);
  ASSERT_EQ(period, 50'000'000);
  const std::int64_t before = now_ns();
  ASSERT_EQ(virtual_ops.wait_vsync(fd_), 0);
  const std::int64_t first = now_ns();
  ASSERT_EQ(virtual_ops.wait_vsync(fd_), 0);
  const std::int64_t second = now_ns();
  const std::int64_t blank = next_tick(before, period);
  EXPECT_GE(first, blank);
  // Not the blank the first wait ended at: the one after it.
  EXPECT_GE(second, blank + period);
}

std::atomic<int> interruptions{0};
void count_interruption(int) { interruptions.fetch_add(1); }

TEST_F(VirtualBlankDevice, ASignalDuringTheWaitGoesOnWaitingForTheSameBlank) {
  // The signals come from a thread, which the cross builds' emulator
  // cannot start on every host.
  if (!fbrt::test::threads_run()) GTEST_SKIP() << "threads do not run here";
  make("4");
  const std::int64_t period = blank_period_ns(header_);
  // A handler without SA_RESTART: the sleep returns EINTR at each signal.
  struct sigaction sa {};
  sa.sa_handler = count_interruption;
  sigemptyset(&sa.sa_mask);
  struct sigaction was {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &was), 0);
  const pthread_t waiter = pthread_self();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    while (!done.load()) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  interruptions = 0;
  const std::int64_t before = now_ns();
  const int result = virtual_ops.wait_vsync(fd_);
  const std::int64_t after = now_ns();
  done = true;
  sender.join();
  sigaction(SIGUSR1, &was, nullptr);
  EXPECT_EQ(result, 0) << std::strerror(errno);
  EXPECT_GE(after, next_tick(before, period)) << interruptions.load() << " signals";
}

}  // namespace
