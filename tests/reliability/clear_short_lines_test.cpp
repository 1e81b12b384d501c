// Clearing when the device's line is shorter than a drawn row, as after a
// geometry it refused: page 0 as drawing sees it is cleared, once, and page 1
// is left alone.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;

TEST(ClearShortLines, ClearsPageZeroAsDrawnAndNothingElse) {
  const std::uint32_t line_lengths[] = {0, 1, 16, 63, 64, 100};
  for (const std::uint32_t line : line_lengths) {
    fbrt::test::fresh_run_state();
    const fbrt::Addr memory = fbrt::test::fake_screen(64, 8, 8);
    for (std::uint32_t i = 0; i < 64 * 16; ++i) fbrt::poke8(memory + i, 0xEE);
    dseg.bytesPerLine = line;
    intr40();
    // Rows 0 to 7 of 64 bytes, a row apart, or a longer line apart when the
    // device pads its lines; every other byte keeps its value.
    const std::uint32_t pitch = line > 64 ? line : 64;
    for (std::uint32_t i = 0; i < 64 * 16; ++i) {
      const bool cleared = i / pitch < 8 && i % pitch < 64;
      EXPECT_EQ(fbrt::peek8(memory + i), cleared ? 0 : 0xEE) << "line " << line << " at byte " << i;
    }
  }
}

}  // namespace
