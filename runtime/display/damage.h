// The library's side of the changes drawing records (fbrt/screen_changes.h):
// marking runs of rows and of memory, and what the presenter takes.
#pragma once

#include <fbrt/memory.h>
#include <fbrt/screen_changes.h>

#include <cstdint>

namespace fbrt::damage {

// Rows [top, top + count) changed.
inline void rows(std::uint32_t top, std::uint32_t count) {
  detail::ScreenChanges& c = detail::screen_changes;
  const std::uint64_t end = std::uint64_t{top} + count;
  if (count == 0 || top >= c.rows) {
    if (count != 0) c.row[c.rows].store(1, std::memory_order_relaxed);
    return;
  }
  const std::uint32_t last = end > c.rows ? c.rows : static_cast<std::uint32_t>(end);
  for (std::uint32_t y = top; y < last; ++y) c.row[y].store(1, std::memory_order_relaxed);
  detail::wake_if_asleep();
}

// Bytes [a, a + n) of application memory changed, wherever they are.
void bytes(Addr a, std::uint64_t n);

// The screen of `rows` rows of `row_bytes` at `first` is the one whose
// changes count, with a flag for each of its rows and memory pages; false
// when that memory cannot be had (then nothing counts). untrack() stops it.
bool track(Addr first, std::uint32_t row_bytes, std::uint32_t rows);
void untrack();

// The presenter's side. Takes the flag of row `y` (clearing it), and of
// every row that a changed page of memory holds.
bool take_row(std::uint32_t y);
// Moves the page flags onto the rows they hold.
void take_pages();

}  // namespace fbrt::damage
