// Drawing with arbitrary geometry, pen, windows, attributes and fonts on every
// depth class: points, lines, block copies, window set-up and recolouring,
// and graphics text output (device 6). Pixel memory is fenced by
// inaccessible pages and a checked pattern, so a write outside it is a
// finding; the screen's own fields must stay as the mode switch left them.
//
// Input: the depth class, width and height, then operations, each an
// operation byte and its arguments.
#include <fbrt/intrinsics.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/dseg.h"
#include "core/errors.h"
#include "drawing.h"
#include "harness.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::fuzz::check;

constexpr std::uint32_t kDepths[] = {0, 8, 16, 24, 32};

struct ScreenFields {
  std::uint32_t framebuf, scrwidth, scrheight, scrheight2, scrdepth, bytes_per_line;
  bool operator==(const ScreenFields&) const = default;
};

ScreenFields screen_fields() {
  return {dseg.framebuf,   dseg.scrwidth, dseg.scrheight,
          dseg.scrheight2, dseg.scrdepth, dseg.bytesPerLine};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  fbrt::test::fresh_run_state();
  fbrt::fuzz::capture_stdout();
  intr17(in.u8() & 1 ? 0 : -1);
  const std::uint32_t depth = kDepths[in.u8() % 5];
  const auto width = static_cast<std::uint32_t>(in.in(1, 400));
  const auto height = static_cast<std::uint32_t>(in.in(1, 300));
  fbrt::fuzz::fenced_screen(width, height, depth);
  intr70(0, 0, static_cast<std::int32_t>(width / 8) - 1,
         static_cast<std::int32_t>(height / static_cast<std::uint32_t>(dseg.fontheight)) - 1, 0, 0);
  const ScreenFields before = screen_fields();
  try {
    for (int n = 0; n < 48 && !in.empty(); ++n) {
      fbrt::fuzz::drawing_operation(in);
      check(fbrt::fuzz::intact(), "write below a fenced block");
      check(screen_fields() == before, "a drawing operation changed the screen fields");
    }
  } catch (const fbrt::Unwind&) {
    // An error with its trap set ends the application; the checks still hold.
    check(fbrt::fuzz::intact(), "write below a fenced block");
  }
  return 0;
}
