// Mouse position, buttons and mickeys from packets written into a FIFO.
#include <dirent.h>
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "system/mouse_fifo.h"

namespace {

using fbrt::dseg;
using fbrt::peek32;

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    fbrt::test::fake_screen(640, 480, 8);
  }
  fbrt::test::MouseFifo fifo;
};

TEST_F(Mouse, OpenCentresAndResets) {
  dseg.mickx = dseg.micky = dseg.mickx0 = dseg.micky0 = 9;
  dseg.micebut = 5;
  dseg.mouseptron = 1;
  dseg.micey_ = 77;
  dseg.mickdx = 3;
  EXPECT_EQ(intr85(), -1);
  EXPECT_GT(dseg.micefd, 2);
  EXPECT_EQ(dseg.micex, 320);
  EXPECT_EQ(dseg.micey, 240);
  EXPECT_EQ(dseg.mousex, 320);
  EXPECT_EQ(dseg.mousey, 240);
  EXPECT_EQ(dseg.mickx | dseg.micky | dseg.mickx0 | dseg.micky0 | dseg.micebut | dseg.mouseptron,
            0);
  // Refreshed only by the reads.
  EXPECT_EQ(dseg.micey_, 77);
  EXPECT_EQ(dseg.mickdx, 3);
}

TEST_F(Mouse, PacketMovesThePositionAndFillsTheRecord) {
  ASSERT_EQ(intr85(), -1);
  fifo.packet(0x18, 0xFB, 0x02);
  const fbrt::Addr record = intr86();
  EXPECT_EQ(record, fbrt::addr(&dseg.micex));
  EXPECT_EQ(dseg.micedx, -5);
  EXPECT_EQ(dseg.micedy, 2);
  EXPECT_EQ(dseg.micey, 242);
  EXPECT_EQ(peek32(record), 315);
  EXPECT_EQ(peek32(record + 4), 238);
  EXPECT_EQ(peek32(record + 8), 0);
  EXPECT_EQ(fbrt::peek8(dseg.micemem), 0x18);
  EXPECT_EQ(fbrt::peek8(dseg.micemem + 1), 0xFB);
  EXPECT_EQ(fbrt::peek8(dseg.micemem + 2), 0x02);
}

struct PacketCase {
  std::uint8_t b0, b1, b2;
  std::int32_t buttons, dx, dy;
};

TEST_F(Mouse, PacketDecoding) {
  const PacketCase cases[] = {
      {0x09, 0x00, 0x00, 1, 0, 0},    // left
      {0x0A, 0x00, 0x00, 2, 0, 0},    // right
      {0x0C, 0x00, 0x00, 4, 0, 0},    // middle
      {0x0F, 0x01, 0x01, 7, 1, 1},    // all three
      {0x28, 0x00, 0xF0, 0, 0, -16},  // y sign: downward
      {0x38, 0x80, 0x80, 0, -128, -128},
      {0x08, 0xFF, 0x7F, 0, 255, 127},  // no sign bit: the byte as it is
      {0xC8, 0x05, 0x06, 0, 5, 6},      // overflow bits ignored
      {0x00, 0x03, 0x00, 0, 3, 0},      // the always-one bit is not checked
  };
  for (const auto& c : cases) {
    ASSERT_EQ(intr85(), -1);
    fifo.packet(c.b0, c.b1, c.b2);
    intr86();
    EXPECT_EQ(dseg.micebut, c.buttons) << int{c.b0};
    EXPECT_EQ(dseg.micedx, c.dx) << int{c.b0};
    EXPECT_EQ(dseg.micedy, c.dy) << int{c.b0};
    EXPECT_EQ(dseg.mickx, c.dx) << int{c.b0};
    EXPECT_EQ(dseg.micky, c.dy) << int{c.b0};
    EXPECT_EQ(dseg.micex, std::clamp(320 + c.dx, 0, 640)) << int{c.b0};
    EXPECT_EQ(dseg.micey, std::clamp(240 + c.dy, 0, 480)) << int{c.b0};
  }
}

TEST_F(Mouse, NoPacketZeroesTheMovementAndKeepsTheButtons) {
  ASSERT_EQ(intr85(), -1);
  fifo.move(4, -3, 1);
  intr86();
  intr86();
  EXPECT_EQ(dseg.micedx, 0);
  EXPECT_EQ(dseg.micedy, 0);
  EXPECT_EQ(dseg.micebut, 1);
  EXPECT_EQ(dseg.micex, 324);
  EXPECT_EQ(dseg.micey, 237);
  // A torn packet is not a packet.
  fifo.bytes({0x09, 0x05});
  intr86();
  EXPECT_EQ(dseg.micedx, 0);
  EXPECT_EQ(dseg.micex, 324);
}

struct EdgeCase {
  const char* edge;
  int dx, dy;  // per packet, four packets
  std::int32_t x, y, row;
};

TEST_F(Mouse, PositionClampsAtEveryEdge) {
  const EdgeCase cases[] = {
      {"left", -200, 0, 0, 240, 240},
      {"right", 200, 0, 640, 240, 240},
      {"bottom", 0, -200, 320, 0, 480},
      {"top", 0, 200, 320, 480, 0},
      {"top-left corner", -255, 255, 0, 480, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(intr85(), -1);
    for (int i = 0; i < 4; ++i) {
      fifo.move(c.dx, c.dy);
      intr86();
    }
    EXPECT_EQ(dseg.micex, c.x) << c.edge;
    EXPECT_EQ(dseg.micey, c.y) << c.edge;
    EXPECT_EQ(dseg.micey_, c.row) << c.edge;
    // The mickeys count the whole movement, clamped or not.
    EXPECT_EQ(dseg.mickx, 4 * c.dx) << c.edge;
    EXPECT_EQ(dseg.micky, 4 * c.dy) << c.edge;
  }
  // Back from the edge at once: the position does not run on beyond it.
  fifo.move(5, -5);
  intr86();
  EXPECT_EQ(dseg.micex, 5);
  EXPECT_EQ(dseg.micey, 475);
}

TEST_F(Mouse, MovementRecordDoesNotMoveThePosition) {
  ASSERT_EQ(intr85(), -1);
  fifo.move(7, 0);
  const fbrt::Addr record = intr87();
  EXPECT_EQ(record, fbrt::addr(&dseg.mickdx));
  EXPECT_EQ(peek32(record), 7);
  EXPECT_EQ(peek32(record + 4), 0);
  intr87();
  EXPECT_EQ(peek32(record), 0);
  EXPECT_EQ(peek32(record + 4), 0);
  EXPECT_EQ(dseg.micex, 320);
  EXPECT_EQ(dseg.micey, 240);
  // Movement read through intr86 still counts towards the next request.
  fifo.move(-3, 2);
  intr86();
  fifo.move(-1, 4);
  intr87();
  EXPECT_EQ(peek32(record), -4);
  EXPECT_EQ(peek32(record + 4), 6);
  EXPECT_EQ(dseg.micex, 317);
  EXPECT_EQ(dseg.micey, 242);
}

// The counters are 32-bit integers of the run state, which the application
// may also set: sums and differences wrap instead of overflowing.
TEST_F(Mouse, CountersWrapAtThirtyTwoBits) {
  ASSERT_EQ(intr85(), -1);
  dseg.mickx = INT32_MAX;
  dseg.micky = INT32_MIN;
  dseg.mickx0 = INT32_MIN;
  dseg.micky0 = INT32_MAX;
  fifo.move(1, -1);
  const fbrt::Addr record = intr87();
  EXPECT_EQ(dseg.mickx, INT32_MIN);
  EXPECT_EQ(dseg.micky, INT32_MAX);
  EXPECT_EQ(peek32(record), 0);      // INT32_MIN - INT32_MIN
  EXPECT_EQ(peek32(record + 4), 0);  // INT32_MAX - INT32_MAX
  dseg.mickx0 = 1;
  dseg.micky0 = -1;
  intr87();
  EXPECT_EQ(peek32(record), INT32_MAX);      // INT32_MIN - 1
  EXPECT_EQ(peek32(record + 4), INT32_MIN);  // INT32_MAX + 1

  // A position set far outside the screen wraps on the next move and is then
  // clamped like any other.
  dseg.micex = INT32_MAX;
  dseg.micey = INT32_MIN;
  fifo.move(1, -1);
  intr86();
  EXPECT_EQ(dseg.micex, 0);    // INT32_MAX + 1 wraps below 0
  EXPECT_EQ(dseg.micey, 480);  // INT32_MIN - 1 wraps above the screen
  EXPECT_EQ(dseg.micey_, 0);
  dseg.micey = INT32_MIN;
  intr86();  // no packet: the row is still computed from the position
  EXPECT_EQ(dseg.micey, 0);
  EXPECT_EQ(dseg.micey_, 480);
}

TEST_F(Mouse, MissingDeviceIsNoError) {
  setenv("FBRT_MOUSE_DEVICE", "/nonexistent/mice", 1);
  dseg.micex = 11;
  dseg.micey = 12;
  dseg.mickx = dseg.mickx0 = 13;
  EXPECT_EQ(intr85(), 0);
  EXPECT_LT(dseg.micefd, 0);
  EXPECT_EQ(dseg.errnum, 0);
  EXPECT_EQ(dseg.micex, 11);
  EXPECT_EQ(dseg.mickx, 13);
  dseg.micedx = 5;
  intr86();
  intr87();
  EXPECT_EQ(dseg.micex, 11);
  EXPECT_EQ(dseg.micey, 12);
  EXPECT_EQ(dseg.micedx, 0);
  EXPECT_EQ(dseg.mickdx, 0);
  EXPECT_EQ(dseg.errnum, 0);
}

std::set<std::string> open_descriptors() {
  std::set<std::string> fds;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) fds.insert(e->d_name);
  closedir(d);
  return fds;
}

TEST_F(Mouse, ReopeningClosesThePreviousHandle) {
  ASSERT_EQ(intr85(), -1);
  const auto before = open_descriptors();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(intr85(), -1);
  EXPECT_EQ(open_descriptors(), before);
  // Only the newest handle is read: a packet reaches it.
  fifo.move(2, 2);
  intr86();
  EXPECT_EQ(dseg.micex, 322);
}

}  // namespace
