// What drawing records of its changes: rows, and pages of memory, taken by
// the presenter as the rows they hold.
#include "display/damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using fbrt::Addr;

// The screen takes 64000 bytes from a page boundary, so it ends partway through its sixteenth
// page.
constexpr Addr kFirst = 0x40000000;
constexpr std::uint32_t kRowBytes = 640, kRows = 100;

std::vector<std::uint32_t> taken() {
  // Page marks have to become row marks before the loop, or changes recorded by byte would be
  // missing from the result.
  fbrt::damage::take_pages();
  std::vector<std::uint32_t> rows;
  for (std::uint32_t y = 0; y < kRows; ++y)
    if (fbrt::damage::take_row(y)) rows.push_back(y);
  return rows;
}

// Both ends are included.
std::vector<std::uint32_t> span(std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> r;
  for (std::uint32_t y = from; y <= to; ++y) r.push_back(y);
  return r;
}

TEST(Damage, MarksFindTheRowsTheyChanged) {
  struct Case {
    const char* what;
    std::function<void()> mark;
    std::vector<std::uint32_t> rows;
  };
  // The ten bytes that reach the screen mark its whole first page, whose last byte, 4095, lies in
  // row 6. Offset 64000 shares a page with rows 96 to 99, yet must mark none of them. In 32 bits
  // 0xFFFFFFF0 + 0x20 is 16, which must not turn into rows 0 to 15.
  const Case cases[] = {
      {"one row", [] { fbrt::detail::changed_row(7); }, {7}},
      {"a run of rows", [] { fbrt::detail::changed_rows(5, 3); }, span(5, 7)},
      {"rows past the last", [] { fbrt::detail::changed_rows(kRows - 1, 10); }, {kRows - 1}},
      {"a row past the screen", [] { fbrt::detail::changed_row(kRows + 5); }, {}},
      {"rows wrapping at 2^32", [] { fbrt::detail::changed_rows(0xFFFFFFF0u, 0x20); }, {}},
      // Bytes 8192.. lie in the third page, which holds rows 12 to 19.
      {"a byte", [] { fbrt::detail::changed_byte(kFirst + 2 * 4096 + 10); }, span(12, 19)},
      {"bytes from before the screen", [] { fbrt::damage::bytes(kFirst - 10, 20); }, span(0, 6)},
      {"bytes after the screen", [] { fbrt::damage::bytes(kFirst + kRowBytes * kRows, 64); }, {}},
      {"a byte below the screen", [] { fbrt::detail::changed_byte(kFirst - 1); }, {}},
      {"every byte", [] { fbrt::damage::bytes(0, 0xFFFFFFFFu); }, span(0, kRows - 1)},
  };
  ASSERT_TRUE(fbrt::damage::track(kFirst, kRowBytes, kRows));
  for (const Case& c : cases) {
    c.mark();
    EXPECT_EQ(taken(), c.rows) << c.what;
    // Taking clears the marks, so the next case starts with none although all share one tracking.
    EXPECT_EQ(taken(), std::vector<std::uint32_t>{}) << c.what << ": taken twice";
  }
  fbrt::damage::untrack();
  // Nothing tracked: every mark lands where nothing looks.
  fbrt::detail::changed_row(3);
  fbrt::detail::changed_byte(kFirst);
  // The marks made after untracking leave the row count at zero.
  EXPECT_EQ(fbrt::detail::screen_changes.rows, 0u);
}

}  // namespace
