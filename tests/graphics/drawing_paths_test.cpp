// Lines, runs, glyphs and window clears at every depth, clipped once and
// stepped through memory by the depth class, against the same drawings made
// one clipped point at a time by the rules: the same pixels, dashes, pens
// and order of exclusive-ors and blends, and no byte outside the pixels.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/dseg.h"
#include "graphics/attribute.h"
#include "graphics/textdev.h"
#include "reference_drawing.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;
using fbrt::test::bit_serial_blend;
using fbrt::test::ReferenceScreen;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kW = 23, kH = 9;  // drawable height 18: two pages
// The five classes and a depth between each pair, as start-up can leave.
constexpr std::uint32_t kDepths[] = {0, 3, 8, 12, 16, 20, 24, 28, 32};

// A fixed sequence of numbers, the same on every run and every host.
struct Sequence {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 32);
  }
  template <std::size_t N>
  std::int32_t pick(const std::int32_t (&from)[N]) {
    return from[next() % N];
  }
};

// A screen of the depth whose pixel memory (room for four-byte pixels and
// as much again beyond) starts out as arbitrary bytes.
struct Screen {
  fbrt::Addr memory = 0;
  std::vector<std::uint8_t> before;
  explicit Screen(std::uint32_t depth, Sequence& seq) {
    fbrt::test::fresh_run_state();
    memory = fbrt::test::fake_screen(kW, 2 * kH, 32);
    dseg.scrheight = kH;
    dseg.scrheight2 = 2 * kH;
    dseg.scrdepth = depth;
    before.resize(std::size_t{kW} * 4 * kH * 4);
    for (auto& b : before) b = static_cast<std::uint8_t>(depth < 8 ? seq.next() & 127 : seq.next());
    std::memcpy(fbrt::ptr(memory), before.data(), before.size());
  }
  // The library's pixels equal the reference's, and every byte after them
  // is as it was.
  testing::AssertionResult matches(const ReferenceScreen& ref) const {
    const std::uint8_t* got = fbrt::ptr<std::uint8_t>(memory);
    for (std::size_t i = 0; i < before.size(); ++i) {
      const std::uint8_t want = i < ref.bytes.size() ? ref.bytes[i] : before[i];
      if (got[i] != want)
        return testing::AssertionFailure()
               << "byte " << i << " is " << int{got[i]} << ", not " << int{want};
    }
    return testing::AssertionSuccess();
  }
};

// Colours whose dash pattern is empty half the time, and at class 32 of
// opacity 0, 255 or between.
std::uint32_t colour_for(std::uint32_t depth, Sequence& seq) {
  std::uint32_t c = seq.next();
  const std::uint32_t kind = seq.next() % 4;
  if (kind < 2) c &= depth < 16 ? ~0xFF00u : depth <= 24 ? 0x00FFFFFFu : ~0u;
  if (depth > 24 && kind == 2) c |= 0xFF000000u;
  if (depth > 24 && kind == 3) c &= 0x00FFFFFFu;
  return c;
}

TEST(DrawingPaths, LinesAtEveryDepthAreTheirWholeWalks) {
  // Ends around every edge and far away (the whole walk of the reference
  // must stay short enough to take; the 32-bit limits are the far-lines
  // test's).
  const std::int32_t xs[] = {-50000, -40, -3, -1, 0, 1, 5, 11, 21, 22, 23, 25, 60, 49999};
  const std::int32_t ys[] = {-70001, -25, -2, -1, 0, 3, 8, 9, 16, 17, 18, 19, 40, 30000};
  for (std::uint32_t depth : kDepths) {
    Sequence seq{depth + 1};
    Screen screen(depth, seq);
    ReferenceScreen ref(depth, kW, 2 * kH, screen.before.data());
    for (int n = 0; n < 600; ++n) {
      const std::int32_t x0 = seq.pick(xs), y0 = seq.pick(ys);
      std::int32_t x1 = seq.pick(xs), y1 = seq.pick(ys);
      // A quarter of the lines along one row, as boxes are filled.
      if (n % 4 == 0) y1 = y0;
      const std::uint32_t colour = colour_for(depth, seq);
      intr43(x0, y0);
      intr42(x1, y1, static_cast<std::int32_t>(colour));
      ref.line(x0, y0, x1, y1, colour);
      ASSERT_TRUE(screen.matches(ref))
          << "depth " << depth << ": line " << n << " from " << x0 << "," << y0 << " to " << x1
          << "," << y1 << std::hex << " colour " << colour;
      ASSERT_EQ(dseg.penx, x1);
      ASSERT_EQ(dseg.peny, y1);
    }
  }
}

TEST(DrawingPaths, GlyphsAtEveryDepthAreTheirPoints) {
  // The pen around every edge, and where 32-bit coordinates wrap.
  const std::int32_t xs[] = {kMin, -9, -8, -5, -1, 0, 3, 15, 16, 19, 22, 23, 0x7FFFFFF8};
  const std::int32_t ys[] = {kMin, -20, -14, -13, -3, 0, 4, 10, 11, 15, 17, 18, kMax - 5};
  const std::uint32_t attributes[] = {7, 0x1E, 0x77, 0, 0x0505, 0xFFAAAAAA, 0x80C0C0C0, 0x00FFFFFF};
  for (std::uint32_t depth : kDepths) {
    Sequence seq{depth + 100};
    Screen screen(depth, seq);
    ReferenceScreen ref(depth, kW, 2 * kH, screen.before.data());
    // Every glyph drawn in place: no wrap, no scroll, nothing discarded.
    dseg.windx0 = dseg.windy0 = 0;
    dseg.windx1 = 0x0FFFFFFF;
    dseg.windy1 = 0;
    dseg.windmode = 3;
    for (int n = 0; n < 300; ++n) {
      const std::int32_t x0 = seq.pick(xs), y0 = seq.pick(ys);
      int c = static_cast<int>(seq.next() & 255);
      if (c == 10 || c == 13) c = 219;  // line ends move the pen instead
      const bool small = seq.next() & 1;
      dseg.nowdev = small ? 0x106 : 0x206;
      dseg.attrib = attributes[seq.next() % std::size(attributes)];
      const fbrt::TextColours colours = fbrt::decode_attribute(dseg.attrib);
      const std::int32_t h = small ? 8 : 14;
      const fbrt::Addr font = small ? dseg.pfont8 : dseg.pfont14;
      dseg.penx = x0;
      dseg.peny = y0;
      fbrt::chout6(c);
      ref.glyph(fbrt::ptr<std::uint8_t>(font + static_cast<fbrt::Addr>(c * h)), h, x0, y0,
                colours.foreground, colours.background);
      ASSERT_TRUE(screen.matches(ref))
          << "depth " << depth << ": glyph " << c << " of height " << h << " at " << x0 << "," << y0
          << std::hex << " attribute " << dseg.attrib;
      ASSERT_EQ(dseg.penx, static_cast<std::int32_t>(static_cast<std::uint32_t>(x0) + 8));
      ASSERT_EQ(dseg.peny, y0);
    }
  }
}

TEST(DrawingPaths, WindowClearsAtEveryDepthAreTheirPoints) {
  struct Window {
    std::int32_t x0, y0, x1, y1;
  };
  // Cells of 8 x 8: inside, across every edge, and entirely outside.
  const Window windows[] = {
      {0, 0, 1, 0}, {-1, -1, 1, 1}, {2, 1, 5, 3}, {-3, 2, 0, 2}, {6, 6, 9, 9}};
  for (std::uint32_t depth : kDepths) {
    Sequence seq{depth + 200};
    Screen screen(depth, seq);
    ReferenceScreen ref(depth, kW, 2 * kH, screen.before.data());
    dseg.fontheight = 8;
    for (const Window& w : windows) {
      dseg.attrib = seq.next();
      const std::uint32_t background = fbrt::decode_attribute(dseg.attrib).background;
      intr70(w.x0, w.y0, w.x1, w.y1, 0, 1);
      for (std::int32_t y = w.y0 * 8; y < (w.y1 + 1) * 8; ++y)
        for (std::int32_t x = w.x0 * 8; x < (w.x1 + 1) * 8; ++x) ref.plot(x, y, background);
      ASSERT_TRUE(screen.matches(ref)) << "depth " << depth << ": window " << w.x0 << "," << w.y0;
    }
  }
}

TEST(DrawingPaths, ScrollsAtEveryDepthAreTheirPoints) {
  struct Window {
    std::int32_t x0, y0, x1, y1;
  };
  // Rows of 8 pixels: the whole screen, one across the right and bottom
  // edges, one starting left of the screen, one whose last row is the last
  // drawable one (nothing below it to read).
  const Window windows[] = {{0, 0, 2, 1}, {1, 0, 4, 2}, {-1, 0, 1, 0}, {0, 1, 2, 2}};
  for (std::uint32_t depth : kDepths) {
    Sequence seq{depth + 300};
    Screen screen(depth, seq);
    ReferenceScreen ref(depth, kW, 2 * kH, screen.before.data());
    for (const Window& w : windows) {
      dseg.attrib = seq.next();
      dseg.nowdev = 0x106;  // 8-pixel rows
      const std::uint32_t background = fbrt::decode_attribute(dseg.attrib).background;
      dseg.windx0 = w.x0;
      dseg.windy0 = w.y0;
      dseg.windx1 = w.x1;
      dseg.windy1 = w.y1;
      dseg.windmode = 0;
      dseg.penx = 0;
      dseg.peny = w.y1 * 8;
      fbrt::chout6(10);
      for (std::int32_t y = w.y0 * 8; y < w.y1 * 8; ++y)
        for (std::int32_t x = w.x0 * 8; x < (w.x1 + 1) * 8; ++x) ref.plot(x, y, ref.read(x, y + 8));
      for (std::int32_t y = w.y1 * 8; y < (w.y1 + 1) * 8; ++y)
        for (std::int32_t x = w.x0 * 8; x < (w.x1 + 1) * 8; ++x) ref.plot(x, y, background);
      ASSERT_TRUE(screen.matches(ref)) << "depth " << depth << ": window " << w.x0 << "," << w.y0
                                       << " to " << w.x1 << "," << w.y1;
    }
  }
}

// At opacity 255 a point is a plain store and at 0 the darkening of what is
// there; both must still give what the blend gives, for every byte value,
// as single points and as a run along a row.
TEST(DrawingPaths, ClassThirtyTwoAtFullAndNoOpacityIsTheBlend) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr px = fbrt::test::fake_screen(256, 1, 32);
  const auto pixel = [px](std::uint32_t x) { return fbrt::ptr<std::uint32_t>(px)[x]; };
  const auto old_at = [](std::uint32_t x) {
    return ((x * 77) & 255) << 24 | x << 16 | (255 - x) << 8 | (x * 5 & 255);
  };
  for (const std::uint32_t opacity : {0u, 255u}) {
    for (const bool as_run : {false, true}) {
      for (std::uint32_t x = 0; x < 256; ++x) fbrt::ptr<std::uint32_t>(px)[x] = old_at(x);
      // One colour for the whole run; single points each take their own.
      const std::uint32_t run_colour = opacity << 24 | 0x00FF0180u;
      if (as_run) {
        intr43(0, 0);
        intr42(255, 0, static_cast<std::int32_t>(run_colour));
      }
      for (std::uint32_t x = 0; x < 256; ++x) {
        const std::uint32_t colour =
            as_run ? run_colour : opacity << 24 | x << 16 | (x ^ 0x5A) << 8 | (255 - x);
        if (!as_run) intr41(static_cast<std::int32_t>(x), 0, static_cast<std::int32_t>(colour));
        ASSERT_EQ(pixel(x), bit_serial_blend(colour, old_at(x)))
            << std::hex << "colour " << colour << " over " << old_at(x)
            << (as_run ? " in a run" : "");
      }
    }
  }
}

}  // namespace
