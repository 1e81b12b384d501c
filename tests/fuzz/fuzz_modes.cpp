// Mode switches to arbitrary geometries on the virtual framebuffer (its
// video memory grown as far as 128 MiB, refusing what does not fit as a
// driver would), each followed by drawing. Whatever the device accepted or refused, the drawable
// area must lie inside the memory behind framebuf, and drawing must stay
// there: beyond the mapping the window is inaccessible.
//
// Input: a byte choosing intr45 or intr84 and its arguments, then drawing
// operations; the pattern repeats.
#include <fbrt/intrinsics.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/dseg.h"
#include "core/errors.h"
#include "display/display.h"
#include "drawing.h"
#include "graphics/screen.h"
#include "graphics/setfbp.h"
#include "harness.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::fuzz::check;

std::int32_t size(fbrt::fuzz::Reader& in, std::int32_t typical) {
  const std::uint8_t kind = in.u8();
  // Geometries the device refuses draw into scratch memory of up to 256 MiB
  // that every switch clears, so they come less often than the others.
  if ((kind & 31) == 0) return in.i32();
  return in.in(-2, (kind & 8) ? 5000 : typical);
}

void switch_mode(fbrt::fuzz::Reader& in) {
  const std::uint8_t how = in.u8();
  if (how & 1) {
    intr45((how & 2) ? in.i32() : in.in(-1, 8));
    return;
  }
  const std::int32_t w = size(in, 1280), h = size(in, 1024);
  const std::uint8_t d = in.u8();
  const std::int32_t depths[] = {0, 8, 16, 24, 32, 4, 15, 63};
  intr84(w, h, (d & 8) ? in.i32() : depths[d & 7]);
}

void check_screen() {
  const std::uint64_t drawable =
      std::uint64_t{dseg.scrwidth} * dseg.scrheight2 * fbrt::bytes_per_pixel(dseg.scrdepth);
  check(drawable <= fbrt::screen_bytes(), "drawable area larger than the memory behind it");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed with its framebuffer file when the fuzzer exits.
  static const fbrt::test::TempDir dir;
  check(dir.ok(), "temporary folder");
  const std::string file = dir / "fb";
  setenv("FRAMEBUFFER", file.c_str(), 1);
  unsetenv("FBRT_VIRTUAL_REFUSE");
  unsetenv("FBRT_MOUSE_DEVICE");
  fbrt::fuzz::feed_stdin({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  // Each input is a new run: fonts, windows and tables of the previous one
  // (whose memory the harness has given back) are gone.
  fbrt::test::fresh_run_state();
  fbrt::setfbp();
  fbrt::fuzz::capture_stdout();
  intr17(0);
  try {
    for (int round = 0; round < 4 && !in.empty(); ++round) {
      switch_mode(in);
      check_screen();
      for (int n = in.in(0, 12); n > 0 && !in.empty(); --n) {
        fbrt::fuzz::drawing_operation(in);
        check(fbrt::fuzz::intact(), "write below a fenced block");
      }
      check_screen();
    }
  } catch (const fbrt::Unwind&) {
    check(false, "an error aborted with the traps cleared");
  }
  return 0;
}
