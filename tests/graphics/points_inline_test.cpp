// intr41 as the public header makes it in a program's own code, against the
// library's entry: at every depth, with colours of every kind and points at
// every edge, outside, negative and where the pixel number wraps at 2^32,
// both leave the point rule's pixels and the same pens, and on an emulated
// screen both record exactly the rows whose pixel changed.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/dseg.h"
#include "display/damage.h"
#include "reference_drawing.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;
using Point = void (*)(std::int32_t, std::int32_t, std::int32_t);

// The header's point, compiled here, and the library's entry, reached
// through a pointer the compiler cannot see through.
void header_point(std::int32_t x, std::int32_t y, std::int32_t c) { fbrt::detail::point(x, y, c); }
Point volatile library_point = &intr41;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The five classes, a depth between each pair and beyond them.
constexpr std::uint32_t kDepths[] = {0, 3, 8, 12, 16, 20, 24, 28, 32, 33, 0xFFFFFFFF};

// A screen of `width` x `rows` drawable pixels (scrheight2) over memory for
// `pixels` pixels of four bytes, and the columns and rows of the points drawn
// on it besides some in its top-left corner.
struct Geometry {
  std::uint32_t width, rows, pixels;
  std::vector<std::int32_t> xs, ys;
  // The pixel size it is for; 0 for every one.
  std::uint32_t bytes;
};

const std::vector<std::int32_t> kRows = {kMin, -1, 0, 1, 4, 7, 8, 9, kMax};

const Geometry kGeometries[] = {
    {23,
     18,
     23 * 18,
     {kMin, -1, 0, 1, 3, 21, 22, 23, 24, kMax},
     {kMin, -1, 0, 1, 4, 8, 9, 17, 18, 19, kMax},
     0},
    // Rows 2^32 / n + 1 pixels of n bytes long: the address of pixel
    // number y x width + x wraps round at 2^32 to n (x + y) for x in the
    // corner and to n y for the last column. A width above 2^31 puts the
    // column of the most negative coordinate inside.
    {0x40000001, 8, 64, {kMin, -1, 0, 1, 3, 0x40000000, 0x40000001, 0x40000002, kMax}, kRows, 4},
    {0x80000001, 8, 64, {-1, 0, 1, 3, kMin, kMin + 1, kMin + 2}, kRows, 2},
};

struct Drawn {
  std::vector<std::uint8_t> bytes;
  std::vector<std::int64_t> pens;         // x, y after each point
  std::vector<std::vector<int>> records;  // the rows each point recorded
};

std::uint32_t next(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<std::uint32_t>(state >> 32);
}

// Colours of each kind: at class 0 with bit 7 set and clear, at class 32 of
// opacity 255, 0 and between, and some repeated so that a point finds its
// colour already there.
std::uint32_t colour_of(std::uint32_t depth, std::uint64_t& state, std::uint32_t previous) {
  const std::uint32_t c = next(state);
  switch (next(state) % 5) {
    case 0:
      return previous;
    case 1:
      return c | 0xFF000000u;
    case 2:
      return c & 0x00FFFFFFu;
    case 3:
      return depth < 8 ? c & 0x7F : c;
    default:
      return c;
  }
}

struct Case {
  std::int32_t x, y;
  std::uint32_t colour;
};

std::vector<Case> cases_for(std::uint32_t depth, const Geometry& g) {
  std::vector<Case> out;
  std::uint64_t state = depth * 977 + g.width;
  std::uint32_t colour = 0;
  for (std::int32_t y : g.ys)
    for (std::int32_t x : g.xs)
      for (int again = 0; again < 2; ++again) {
        colour = colour_of(depth, state, colour);
        out.push_back({x, y, colour});
      }
  // And points in the corner, where a picture lies.
  for (int i = 0; i < 200; ++i) {
    colour = colour_of(depth, state, colour);
    out.push_back({static_cast<std::int32_t>(next(state) % 8),
                   static_cast<std::int32_t>(next(state) % g.rows), colour});
  }
  return out;
}

// The same start for every run: pixel memory of arbitrary bytes (below 128
// at class 0, where the rule keeps them so).
std::vector<std::uint8_t> start_bytes(std::uint32_t depth, const Geometry& g) {
  std::vector<std::uint8_t> b(std::size_t{g.pixels} * 4);
  std::uint64_t state = depth + 5;
  for (auto& v : b) v = static_cast<std::uint8_t>(depth < 8 ? next(state) & 127 : next(state));
  return b;
}

enum class Screen { direct, emulated };

Drawn draw(Point point, std::uint32_t depth, const Geometry& g, Screen screen) {
  fbrt::test::fresh_run_state();
  const fbrt::Addr memory = fbrt::test::fake_screen(g.pixels, 1, 32);
  dseg.scrwidth = g.width;
  dseg.scrheight = g.rows / 2;
  dseg.scrheight2 = g.rows;
  dseg.scrdepth = depth;
  const std::vector<std::uint8_t> start = start_bytes(depth, g);
  std::memcpy(fbrt::ptr(memory), start.data(), start.size());
  // The rows of the emulated screen as its presenter sees them: as many as
  // are drawable, each a row of the memory.
  if (screen == Screen::emulated) {
    EXPECT_TRUE(fbrt::damage::track(memory, g.pixels * 4 / g.rows, g.rows));
  }
  Drawn d;
  for (const Case& c : cases_for(depth, g)) {
    point(c.x, c.y, static_cast<std::int32_t>(c.colour));
    d.pens.push_back(dseg.penx);
    d.pens.push_back(dseg.peny);
    std::vector<int> rows;
    if (screen == Screen::emulated)
      for (std::uint32_t y = 0; y < g.rows; ++y)
        if (fbrt::damage::take_row(y)) rows.push_back(static_cast<int>(y));
    d.records.push_back(rows);
  }
  fbrt::damage::untrack();
  d.bytes.assign(fbrt::ptr<std::uint8_t>(memory), fbrt::ptr<std::uint8_t>(memory) + start.size());
  return d;
}

// The rule: pixels by the point rule at pixel number y x width + x, wrapped
// at 2^32; pens at each point; a record of row y exactly where the pixel
// changed, on an emulated screen.
Drawn by_the_rule(std::uint32_t depth, const Geometry& g, Screen screen) {
  Drawn d;
  d.bytes = start_bytes(depth, g);
  const std::uint32_t n = fbrt::test::point_bytes(depth);
  for (const Case& c : cases_for(depth, g)) {
    d.pens.push_back(c.x);
    d.pens.push_back(c.y);
    std::vector<int> rows;
    const auto ux = static_cast<std::uint32_t>(c.x), uy = static_cast<std::uint32_t>(c.y);
    if (ux < g.width && uy < g.rows) {
      const std::uint32_t at = (uy * g.width + ux) * n;
      std::uint32_t old = 0, now = 0;
      std::memcpy(&old, &d.bytes.at(at), n);
      const std::uint32_t v = fbrt::test::point_rule(depth, old, c.colour);
      std::memcpy(&d.bytes.at(at), &v, n);
      std::memcpy(&now, &d.bytes.at(at), n);
      if (screen == Screen::emulated && now != old) rows.push_back(static_cast<int>(uy));
    }
    d.records.push_back(rows);
  }
  return d;
}

// Where two drawings first differ.
template <class T>
std::ptrdiff_t first_difference(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return -2;
  const auto m = std::mismatch(a.begin(), a.end(), b.begin());
  return m.first == a.end() ? -1 : m.first - a.begin();
}
testing::AssertionResult same(const Drawn& got, const Drawn& want) {
  if (const auto i = first_difference(got.bytes, want.bytes); i != -1)
    return testing::AssertionFailure() << "pixel memory differs first at byte " << i;
  if (const auto i = first_difference(got.pens, want.pens); i != -1)
    return testing::AssertionFailure() << "the pen differs first after point " << i / 2;
  if (const auto i = first_difference(got.records, want.records); i != -1)
    return testing::AssertionFailure() << "the rows recorded differ first at point " << i;
  return testing::AssertionSuccess();
}

TEST(PointsInline, TheHeadersPointIsTheLibrarysAndTheRule) {
  for (const Geometry& g : kGeometries)
    for (const Screen screen : {Screen::direct, Screen::emulated})
      for (std::uint32_t depth : kDepths) {
        if (g.bytes != 0 && g.bytes != fbrt::test::point_bytes(depth)) continue;
        SCOPED_TRACE(testing::Message()
                     << "depth " << depth << ", width " << g.width
                     << (screen == Screen::emulated ? ", emulated" : ", direct"));
        const Drawn want = by_the_rule(depth, g, screen);
        ASSERT_TRUE(same(draw(header_point, depth, g, screen), want)) << "the header's";
        ASSERT_TRUE(same(draw(library_point, depth, g, screen), want)) << "the library's";
      }
}

// A program's calls by name take the header's path where the compiler
// inlines them; here too they must give what the library gives.
TEST(PointsInline, CallsByNameDrawWhatTheLibraryDraws) {
  for (std::uint32_t depth : {8u, 24u, 32u}) {
    const Drawn by_name =
        draw([](std::int32_t x, std::int32_t y, std::int32_t c) { intr41(x, y, c); }, depth,
             kGeometries[0], Screen::emulated);
    EXPECT_TRUE(same(by_name, draw(library_point, depth, kGeometries[0], Screen::emulated)))
        << depth;
  }
}

}  // namespace
