// Test application for the framebuffer: draws a known picture in one of a
// few modes. The first command-line word names the scenario.
#include <fbrt/intrinsics.h>
#include <fbrt/memory.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "command_line.h"

namespace {

// Mode 0x101 with a palette ramp, a column per register, a horizontal line,
// a diagonal, a row of points and one point in the page not shown.
void draw_palette_picture() {
  intr45(0x101);
  for (int i = 0; i < 256; ++i) intr90(i, i, 255 - i, i * 5);
  for (int i = 0; i < 256; ++i) {
    intr43(100 + i, 10);
    intr42(100 + i, 59, i);
  }
  intr43(620, 100);
  intr42(20, 100, 200);
  intr43(0, 200);
  intr42(99, 299, 77);
  for (int x = 0; x < 640; x += 2) intr41(x, 400, 255);
  intr41(5, 485, 1);
}

void wait_to_be_killed() {
  intr8(0, 'R');
  for (;;) pause();
}

// The picture is the device's only while the program runs: shutdown puts
// the start-up geometry back. With a second word "shown" the program writes
// "R" once it is drawn and ends on a key.
bool hold = false;
void show_until_a_key() {
  if (!hold) return;
  intr8(0, 'R');
  intr7(1);
}

// Mode 0x13 with page 0 in register 1 and page 1 in register 2, red and
// green. Each step writes a letter once it is presented and waits for a key:
// A page 0, B page 1, C register 2 turned blue, D page 0 again.
void pages_and_palette() {
  intr45(0x13);
  for (int y = 0; y < 400; ++y) {
    intr43(0, y);
    intr42(319, y, y < 200 ? 1 : 2);
  }
  intr90(1, 255, 0, 0);
  intr90(2, 0, 255, 0);
  const auto step = [](char letter) {
    intr98();
    intr8(0, letter);
    intr7(1);
  };
  step('A');
  intr99(1);
  step('B');
  intr90(2, 0, 0, 255);
  step('C');
  intr99(0);
  step('D');
}

}  // namespace

extern "C" std::int32_t progrm() {
  const std::string w = testapp::word();
  hold = testapp::word() == "shown";
  if (w == "palette") {
    draw_palette_picture();
    show_until_a_key();
    return 0;
  }
  if (w == "pages") {
    pages_and_palette();
    return intr45(3);
  }
  if (w == "page1") {
    intr45(0x101);
    intr41(1, 481, 15);
    intr99(1);
    wait_to_be_killed();
  }
  if (w == "rgb16" || w == "rgb24" || w == "rgb32") {
    const std::int32_t depth = w == "rgb16" ? 16 : w == "rgb24" ? 24 : 32;
    intr84(320, 200, depth);
    const std::int32_t colours16[] = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF};
    const std::int32_t colours32[] = {static_cast<std::int32_t>(0xFF123456), 0x00FF8001,
                                      static_cast<std::int32_t>(0xFFFFFFFF), 0x7F808080};
    if (depth == 16)
      for (int i = 0; i < 5; ++i) intr41(i, 0, colours16[i]);
    else
      for (int i = 0; i < 4; ++i) intr41(i, 0, colours32[i]);
    show_until_a_key();
    return 0;
  }
  if (w == "header-poke") {
    // A stray write one page below the pixels, where a mapping that began
    // with the file's header would have put it.
    const fbrt_addr framebuf = static_cast<fbrt_addr>(fbrt::peek32(intr97() + 12));
    intr101(framebuf - 4096, 0, 16);
    return 0;
  }
  if (w == "switch-on-key") {
    // Mode 0x101, then waits for a key before switching again, so that a
    // test can change the file (or lock it) in between.
    intr45(0x101);
    intr8(0, 'R');
    intr7(1);
    intr45(0x13);
    return 0;
  }
  if (w == "exit-while-shown" || w == "quick-exit-while-shown") {
    // A screen larger than the monitor (on a KMS-like device), whose first
    // presentation is still being written when the program ends through
    // exit() or quick_exit() instead of returning; a mode of the device's
    // own on a plain file.
    intr84(2560, 1600, 32);
    if (w == "quick-exit-while-shown") std::quick_exit(7);
    std::exit(7);
  }
  if (w == "exit-in-retrace") {
    // A handler of the program's own ends it through exit() while the
    // program waits for the retrace, as often as the signal comes.
    struct sigaction sa {};
    sa.sa_handler = [](int) { std::exit(7); };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    intr45(0x101);
    intr8(0, 'R');
    for (std::int32_t i = 0;; ++i) {
      intr41(i % 640, (i / 640) % 480, i);
      intr98();
    }
  }
  if (w == "draw-forever") {
    intr45(0x101);
    intr8(0, 'R');
    for (std::int32_t i = 0;; ++i) intr41(i % 640, (i / 640) % 960, i);
  }
  return 1;
}
