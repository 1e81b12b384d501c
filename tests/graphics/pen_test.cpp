// Where the pen is after each operation that moves it, and that the others
// leave it where it was: the list the guide gives ("Where the pen is"). A
// program that draws a line from the pen after any of them must set the pen
// first. On a virtual framebuffer in mode 0x101, with a mouse FIFO.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/dseg.h"
#include "core/heap.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"
#include "system/mouse_fifo.h"

namespace {

using fbrt::dseg;

struct Case {
  const char* what;
  std::function<void()> run;
  std::int32_t x, y;  // the pen after it, from (100, 100)
};

fbrt::Addr text(const char* s) {
  const fbrt::Addr at = intr3(64);
  std::memcpy(fbrt::ptr(at), s, std::strlen(s) + 1);
  return at;
}

TEST(Pen, EveryOperationThatMovesItAndSomeThatDoNot) {
  fbrt::test::MouseFifo mouse;
  fbrt::test::VirtualFb fb;
  // What goes to the terminal (the mode switch's, the console device's) is
  // kept out of the test's own output.
  fbrt::test::output_of([] { intr45(0x101); });
  const Case cases[] = {
      // Drawing.
      {"intr40, the clear", [] { intr40(); }, 0, 0},
      {"intr41, a point off the screen", [] { intr41(700, -3, 1); }, 700, -3},
      {"intr42, a line", [] { intr42(5, 6, 1); }, 5, 6},
      {"intr43, a move", [] { intr43(7, 8); }, 7, 8},
      {"intr45, a mode switch", [] { intr45(0x101); }, 0, 0},
      {"intr84, a geometry", [] { intr84(640, 480, 8); }, 0, 0},
      // Text drawn at the pen: a character cell further, or a new line.
      {"intr8 to device 6", [] { intr8(6, 'A'); }, 108, 100},
      {"intr11 to device 6", [] { intr11(6, 42); }, 116, 100},
      {"intr48 to device 6", [] { intr48(6, 1.5); }, 188, 100},  // "    1.50000"
      {"intr9 to device 6", [] { intr9(6); }, 0, 116},
      {"intr71 to device 6", [] { intr71(6, text("ab")); }, 116, 100},
      {"intr70, a window", [] { intr70(2, 3, 10, 5, 0, 0); }, 16, 48},
      // The terminal's output keeps the pen with its cursor, 8 x 16 a cell.
      {"intr8 to device 0", [] { intr8(0, 'x'); }, 108, 100},
      {"intr11 to device 1", [] { intr11(1, 123); }, 124, 100},
      {"intr9 to device 0", [] { intr9(0); }, 0, 116},
      {"a form feed to device 0", [] { intr8(0, 12); }, 0, 0},
      {"intr23, the cursor", [] { intr23(9, 4); }, 72, 64},
      // The mouse pointer is drawn, hidden and moved with points; the last
      // one is its hot spot, at the mouse (the centre after the switch).
      {"intr77(1), the pointer shown", [] { intr77(1); }, 320, 240},
      {"intr77(0), the pointer hidden",
       [] {
         intr77(1);
         intr43(1, 2);
         intr77(0);
       },
       320, 240},
      {"intr78, the pointer moved",
       [&] {
         intr77(1);
         mouse.move(10, -6);
         intr78();
       },
       330, 246},
      // Nothing else moves it.
      {"intr78 without a movement", [] { intr78(); }, 100, 100},
      {"intr77(0) with the pointer hidden", [] { intr77(0); }, 100, 100},
      {"intr44, a read", [] { intr44(5, 5); }, 100, 100},
      {"intr72, a highlight", [] { intr72(0, 0, 3, 1, 0x1F); }, 100, 100},
      {"intr81, a picture copy", [] { intr81(0, 0, 32, 2, intr3(64), 0); }, 100, 100},
      {"intr90, a palette register", [] { intr90(1, 2, 3, 4); }, 100, 100},
      {"intr11 to device 8", [] { intr11(8, 42); }, 100, 100},
      {"intr48 to device 8", [] { intr48(8, 1.5); }, 100, 100},
  };
  for (const Case& c : cases) {
    intr77(0);
    intr43(100, 100);
    fbrt::test::output_of(c.run);
    EXPECT_EQ(dseg.penx, c.x) << c.what;
    EXPECT_EQ(dseg.peny, c.y) << c.what;
  }
}

}  // namespace
