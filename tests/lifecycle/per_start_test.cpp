// The per-start steps: what the application finds at its first start and
// again at every restart, whatever the run before left.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/heap.h"
#include "lifecycle/steps.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "support/sequences.h"
#include "support/stdout_of.h"

namespace {

using fbrt::dseg;

// What the application does when started; the tests set it.
std::function<std::int32_t()> application;

}  // namespace

extern "C" std::int32_t progrm() { return application(); }

namespace {

struct Found {
  fbrt::Addr heap = 0;
  std::int32_t stkptr = 0;
  std::int32_t seed = 0;
  std::int32_t windx1 = 0, windy1 = 0, penx = 0;
  std::string string_buffer;
};

class PerStart : public testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(640, 480, 8);
  }
  void TearDown() override { application = nullptr; }

  // Starts the application with `args` (program name first) and returns
  // what it found, having messed up everything a run can leave behind.
  Found start(std::vector<const char*> args, std::string* output = nullptr) {
    Found f;
    application = [&f] {
      f.heap = intr20();
      f.stkptr = static_cast<std::int32_t>(dseg.stkptr);
      f.seed = dseg.seed;
      f.windx1 = dseg.windx1;
      f.windy1 = dseg.windy1;
      for (std::int32_t c = intr7(8); c != fbrt::end_of_data; c = intr7(8))
        f.string_buffer.push_back(static_cast<char>(c));
      // Left behind for the next start.
      intr3(4096);
      dseg.seed = 0;
      intr70(3, 3, 5, 5, 0, 0);
      return 42;
    };
    std::int32_t result = 0;
    const std::string out = fbrt::test::output_of([&] {
      result = fbrt::lifecycle::start_application(static_cast<int>(args.size()),
                                                  const_cast<char**>(args.data()));
    });
    EXPECT_EQ(result, 42);
    if (output) *output = out;
    return f;
  }
};

TEST_F(PerStart, EveryStartFindsTheSameFreshState) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::string out;
    const Found f = start({"prog", "alpha", "beta"}, &out);
    EXPECT_EQ(f.heap, fbrt::heaplo());
    EXPECT_EQ(static_cast<fbrt::Addr>(f.stkptr), fbrt::heaplo());
    // Seeded from the clock: never 0, bit 2 set, positive.
    EXPECT_GT(f.seed, 0);
    EXPECT_NE(f.seed & 4, 0);
    EXPECT_EQ(f.windx1, 640 / 8 - 1);
    EXPECT_EQ(f.windy1, 480 / 16 - 1);
    EXPECT_EQ(f.string_buffer, "alpha beta ");
    EXPECT_EQ(out, fbrt::test::kNoblank);
  }
}

TEST_F(PerStart, NoArgumentsLeaveTheStringBufferEmpty) {
  EXPECT_EQ(start({"prog"}).string_buffer, "");
}

}  // namespace
