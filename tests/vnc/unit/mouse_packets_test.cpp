// The pointer's packets, read by the library's own mouse code from a FIFO
// as it reads /dev/input/mice: the position moves as the client's pointer
// moved (y upward, clamped to the screen), and the buttons are the PS/2
// ones.
#include "mouse_packets.h"

#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "system/mouse_fifo.h"

namespace {

using fbrt::dseg;

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(640, 480, 8);
    ASSERT_EQ(intr85(), -1);
  }
  // Sends what is pending as far as `room` allows, then reads every packet
  // with intr86.
  void deliver(std::size_t room = 16) {
    const auto packets = mouse.take(room);
    for (const fbvnc::Packet& p : packets) fifo.packet(p[0], p[1], p[2]);
    for (std::size_t i = 0; i < packets.size(); ++i) intr86();
  }
  fbrt::test::MouseFifo fifo;
  fbvnc::MousePackets mouse;
};

TEST_F(Pointer, TheFirstEventPlacesAndLaterOnesMove) {
  mouse.pointer(100, 100, 0);
  EXPECT_FALSE(mouse.pending());
  mouse.pointer(110, 95, 0);
  deliver();
  EXPECT_EQ(dseg.micex, 330);
  EXPECT_EQ(dseg.micey_, 235);  // 5 up on the client is 5 up on the screen
  mouse.pointer(90, 120, 0);
  deliver();
  EXPECT_EQ(dseg.micex, 310);
  EXPECT_EQ(dseg.micey_, 260);
}

TEST_F(Pointer, ButtonsAreThePs2Ones) {
  struct Case {
    int rfb;
    std::int32_t micebut;
  };
  // RFB: 1 left, 2 middle, 4 right; PS/2 and the library: 1 left, 2 right,
  // 4 middle. The wheel (8, 16) has no room in a 3-byte packet.
  const Case cases[] = {{1, 1}, {2, 4}, {4, 2}, {7, 7}, {8, 0}, {0, 0}};
  mouse.pointer(5, 5, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rfb);
    mouse.pointer(5, 5, c.rfb);
    deliver();
    EXPECT_EQ(dseg.micebut, c.micebut);
  }
}

TEST_F(Pointer, ALongMoveIsSplitAndWhatFindsNoRoomWaits) {
  mouse.pointer(0, 0, 0);
  mouse.pointer(700, 0, 1);
  // 255 a packet: three packets; only two fit now.
  deliver(2);
  EXPECT_EQ(dseg.micex, 640);  // clamped at the screen's edge
  EXPECT_EQ(dseg.mickx, 510);
  EXPECT_TRUE(mouse.pending());
  mouse.pointer(700, 300, 0);
  deliver();
  EXPECT_EQ(dseg.mickx, 700);
  EXPECT_EQ(dseg.micky, -300);
  EXPECT_EQ(dseg.micebut, 0);
  EXPECT_FALSE(mouse.pending());
}

}  // namespace
