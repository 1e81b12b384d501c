// The live record of a virtual framebuffer file: which rows a watcher reads
// again after the presenting process noted its frames, in every state the
// watcher can find the record in, and while frames are noted as it reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/framebuffer_virtual.h"
#include "support/children.h"

namespace {

using fbrt::fbdev::FrameRows;
using fbrt::fbdev::note_frame;
using fbrt::fbdev::note_shown;
using fbrt::fbdev::rows_since;
using fbrt::fbdev::VirtualLive;

// The record after frames 1 to 4, frame 4 having changed rows [40, 50).
void four_frames(VirtualLive& live) {
  for (std::uint32_t n = 1; n <= 4; ++n) note_frame(live, n * 10, n * 10 + 10);
}

TEST(VirtualLive, OneFrameSinceTheLastLookGivesItsRowsAndAnythingElseEveryRow) {
  struct Case {
    const char* name;
    void (*after)(VirtualLive&);  // what happens after frame 4
    std::uint32_t seen;
    bool one_frame;
  };
  const Case cases[] = {
      {"the frame after the last look", nullptr, 3, true},
      {"a frame missed", nullptr, 2, false},
      {"nothing since", nullptr, 4, false},
      {"the next frame's rows half written, its count not yet moved",
       [](VirtualLive& l) {
         l.rows_of.store(0);
         l.top.store(50);
       },
       3, false},
      {"the next frame's rows written, its count not yet moved",
       [](VirtualLive& l) {
         l.rows_of.store(0);
         l.top.store(50);
         l.bottom.store(60);
         l.rows_of.store(6);  // frame 5, count 6
       },
       3, false},
      {"the display handed to the console after the frame",
       [](VirtualLive& l) { note_shown(l, false); }, 4, false},
  };
  for (const Case& c : cases) {
    VirtualLive live;
    note_shown(live, true);  // count 1, so frames 1 to 4 are counts 2 to 5
    four_frames(live);
    if (c.after) c.after(live);
    const FrameRows r = rows_since(live, c.seen + 1);
    EXPECT_EQ(r.one_frame, c.one_frame) << c.name;
    if (c.one_frame) {
      EXPECT_EQ(r.top, 40u) << c.name;
      EXPECT_EQ(r.bottom, 50u) << c.name;
    }
  }
}

// Count 0 marks rows being written, so the frame that the count's wrap
// numbers 0 is read whole, and the one after it by its rows again.
TEST(VirtualLive, TheFrameAtTheWrapOfTheCountIsReadWhole) {
  VirtualLive live;
  live.frames.store(0xFFFFFFFFu);
  note_frame(live, 1, 2);
  const FrameRows at_wrap = rows_since(live, 0xFFFFFFFFu);
  EXPECT_EQ(at_wrap.frames, 0u);
  EXPECT_FALSE(at_wrap.one_frame);
  note_frame(live, 3, 4);
  const FrameRows next = rows_since(live, 0);
  EXPECT_TRUE(next.one_frame);
  EXPECT_EQ(next.top, 3u);
}

// Frames noted one after another while a watcher looks: every look that
// trusts a frame's rows has the rows of that frame. Each frame here
// changes the rows [count, count + 1) of its own count.
TEST(VirtualLive, AWatcherLookingWhileFramesAreNotedNeverTakesAnotherFramesRows) {
  if (!fbrt::test::threads_run()) GTEST_SKIP() << "threads do not run here";
  VirtualLive live;
  std::atomic<bool> done{false};
  std::thread presenter([&] {
    for (int i = 0; i < 200000; ++i) {
      const std::uint32_t next = live.frames.load(std::memory_order_relaxed) + 1;
      note_frame(live, next, next + 1);
    }
    done.store(true);
  });
  long trusted = 0, wrong = 0;
  while (!done.load()) {
    // As a watcher that looked one frame ago.
    const FrameRows r = rows_since(live, live.frames.load() - 1);
    if (!r.one_frame) continue;
    ++trusted;
    if (r.top != r.frames || r.bottom != r.frames + 1) ++wrong;
  }
  presenter.join();
  EXPECT_EQ(wrong, 0) << "of " << trusted << " looks that trusted a frame's rows";
}

}  // namespace
