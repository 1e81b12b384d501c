// Text written through intr71 on device 6, which chooses the font and the
// colours once and draws the glyphs along a row of text together, against
// the same bytes written one at a time through the character output: at
// every depth, in every window mode, with line ends, wraps, scrolls,
// discarded characters and glyphs across every edge of the screen, the same
// pixels, the same pen and character place, the same cell height and, on an
// emulated screen, the same rows recorded.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/window.h"
#include "display/damage.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kW = 40, kH = 24;  // drawable height 48: two pages
constexpr std::uint32_t kDepths[] = {0, 3, 8, 12, 16, 20, 24, 28, 32};

std::uint32_t next(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<std::uint32_t>(state >> 32);
}
template <class T, std::size_t N>
T pick(const T (&from)[N], std::uint64_t& state) {
  return from[next(state) % N];
}

// Texts with wraps, line ends, the glyphs of control characters, bytes
// above 127 and the marked space that ends a text.
const std::string kTexts[] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "AB\rCD\nEF\n\nGH",
    "\x07\x08\x09\x0C\x1B\x7F\xC1\xFF",
    "line one\nline two\nline three\nline four\nline five\n",
    "xy\xA0not written",
    "0123456789012345678901234567890123456789012345678901234567890",
};

struct Scenario {
  std::uint32_t depth;
  std::int32_t device;
  std::uint32_t attrib;
  std::int32_t windx0, windy0, windx1, windy1, windmode;
  std::int32_t penx, peny;
  std::string text;
  bool emulated;
};

Scenario scenario(std::uint32_t depth, std::uint64_t& state) {
  const std::int32_t devices[] = {6, 0x106, 0x206, 0x306};
  const std::uint32_t attributes[] = {0x1E,       7,          0x77,       0x0505,  0x010F,
                                      0xFFAAAAAA, 0x80C0C0C0, 0x00FFFFFF, 0x123456};
  const std::int32_t x0s[] = {-1, 0, 0, 1};
  const std::int32_t y0s[] = {-1, 0, 0, 1};
  const std::int32_t x1s[] = {-1, 0, 2, 4, 4, 5, 0x0FFFFFFF};
  const std::int32_t y1s[] = {0, 1, 2, 3, 5};
  const std::int32_t xs[] = {-9, -3, 0, 0, 5, 8, 16, 32, 35, 39, 40, kMax - 3};
  const std::int32_t ys[] = {-9, -2, 0, 0, 3, 8, 14, 40, 44, 47, kMax - 3};
  Scenario s;
  s.depth = depth;
  s.device = pick(devices, state);
  s.attrib = pick(attributes, state);
  s.windx0 = pick(x0s, state);
  s.windy0 = pick(y0s, state);
  s.windx1 = pick(x1s, state);
  s.windy1 = pick(y1s, state);
  s.windmode = static_cast<std::int32_t>(next(state) % 4);
  s.penx = pick(xs, state);
  s.peny = pick(ys, state);
  s.text = pick(kTexts, state);
  s.emulated = next(state) % 2 == 0;
  return s;
}

struct Outcome {
  std::vector<std::uint8_t> bytes;
  std::int32_t penx, peny, penx0, peny0, fontheight;
  std::vector<std::uint32_t> rows;  // recorded, on an emulated screen
  bool operator==(const Outcome&) const = default;
};

// Both runs start from the same screen of arbitrary bytes and run state.
fbrt::Addr prepare(const Scenario& s) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr memory = fbrt::test::fake_screen(kW, kH, 32);
  dseg.scrdepth = s.depth;
  std::uint64_t state = s.depth + 1;
  for (std::uint32_t i = 0; i < kW * kH * 2 * 4; ++i)
    fbrt::ptr<std::uint8_t>(memory)[i] =
        static_cast<std::uint8_t>(s.depth < 8 ? next(state) & 127 : next(state));
  dseg.attrib = s.attrib;
  dseg.windx0 = s.windx0;
  dseg.windy0 = s.windy0;
  dseg.windx1 = s.windx1;
  dseg.windy1 = s.windy1;
  dseg.windmode = s.windmode;
  dseg.penx = s.penx;
  dseg.peny = s.peny;
  if (s.emulated) {
    EXPECT_TRUE(fbrt::damage::track(memory, kW * 4, 2 * kH));
  }
  return memory;
}

fbrt::Addr text_in_memory(const std::string& text) {
  static fbrt::Addr at = 0;
  if (at == 0) at = fbrt::window::block_alloc(256);
  std::memcpy(fbrt::ptr(at), text.c_str(), text.size() + 1);
  return at;
}

Outcome outcome(fbrt::Addr memory, bool emulated) {
  Outcome o;
  o.bytes.assign(fbrt::ptr<std::uint8_t>(memory), fbrt::ptr<std::uint8_t>(memory) + kW * kH * 8);
  o.penx = dseg.penx;
  o.peny = dseg.peny;
  o.penx0 = dseg.penx0;
  o.peny0 = dseg.peny0;
  o.fontheight = dseg.fontheight;
  if (emulated)
    for (std::uint32_t y = 0; y < 2 * kH; ++y)
      if (fbrt::damage::take_row(y)) o.rows.push_back(y);
  fbrt::damage::untrack();
  return o;
}

Outcome as_one_text(const Scenario& s) {
  const fbrt::Addr memory = prepare(s);
  intr71(s.device, text_in_memory(s.text));
  return outcome(memory, s.emulated);
}

Outcome a_character_at_a_time(const Scenario& s) {
  const fbrt::Addr memory = prepare(s);
  for (const char c : s.text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 0xA0) break;
    intr8(s.device, b);
  }
  return outcome(memory, s.emulated);
}

std::string describe(const Scenario& s) {
  std::string text;
  for (const char c : s.text)
    text += c >= 32 && c < 127 ? std::string(1, c)
                               : "\\x" + std::to_string(static_cast<std::uint8_t>(c));
  return "depth " + std::to_string(s.depth) + ", device " + std::to_string(s.device) +
         ", attribute " + std::to_string(s.attrib) + ", window " + std::to_string(s.windx0) + "," +
         std::to_string(s.windy0) + " to " + std::to_string(s.windx1) + "," +
         std::to_string(s.windy1) + " mode " + std::to_string(s.windmode) + ", pen " +
         std::to_string(s.penx) + "," + std::to_string(s.peny) +
         (s.emulated ? ", emulated" : ", direct") + ", text \"" + text + "\"";
}

TEST(TextStrings, AWholeTextIsItsCharactersOneAtATime) {
  for (std::uint32_t depth : kDepths) {
    std::uint64_t state = depth * 31 + 7;
    for (int n = 0; n < 120; ++n) {
      const Scenario s = scenario(depth, state);
      const Outcome want = a_character_at_a_time(s);
      const Outcome got = as_one_text(s);
      ASSERT_EQ(got.bytes, want.bytes) << describe(s);
      ASSERT_EQ(got.penx, want.penx) << describe(s);
      ASSERT_EQ(got.peny, want.peny) << describe(s);
      ASSERT_EQ(got.penx0, want.penx0) << describe(s);
      ASSERT_EQ(got.peny0, want.peny0) << describe(s);
      ASSERT_EQ(got.fontheight, want.fontheight) << describe(s);
      ASSERT_EQ(got.rows, want.rows) << describe(s);
    }
  }
}

// A screen the application has placed over the run-state record, its first
// row on the attribute and the window: the top rows of "a" are background,
// which makes both of the attribute's colours the background's, so that "b"
// is drawn only where its bits are set.
TEST(TextStrings, AScreenOverTheRunStateIsFollowedCharacterByCharacter) {
  const auto run = [](bool whole) {
    fbrt::test::fresh_run_state();
    const fbrt::Addr record = fbrt::addr(&dseg);
    const std::vector<std::uint8_t> saved(fbrt::ptr<std::uint8_t>(record),
                                          fbrt::ptr<std::uint8_t>(record) + sizeof(fbrt::Dseg));
    fbrt::test::describe_screen(record + offsetof(fbrt::Dseg, attrib), 16, 4, 8);
    dseg.attrib = 0x0102;
    dseg.windx1 = 5;
    dseg.windy1 = 5;
    dseg.penx = dseg.peny = 0;
    if (whole) {
      intr71(0x106, text_in_memory("ab"));
    } else {
      intr8(0x106, 'a');
      intr8(0x106, 'b');
    }
    const std::vector<std::uint8_t> after(fbrt::ptr<std::uint8_t>(record),
                                          fbrt::ptr<std::uint8_t>(record) + sizeof(fbrt::Dseg));
    std::memcpy(fbrt::ptr(record), saved.data(), saved.size());
    return after;
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
