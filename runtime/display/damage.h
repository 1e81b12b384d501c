// The library's side of the changes drawing records (fbrt/screen_changes.h):
// marking runs of rows and of memory, and what the presenter takes.
#pragma once

#include <fbrt/memory.h>
#include <fbrt/screen_changes.h>

#include <cstdint>

namespace fbrt::damage {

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
// Whether row `y` is marked now (the flag stays).
inline bool marked(std::uint32_t y) {
  const detail::ScreenChanges& c = detail::screen_changes;
  return y < c.rows && c.row[y].load(std::memory_order_relaxed) != 0;
}
// Moves the page flags onto the rows they hold.
void take_pages();
// Every flag taken, and dropped: whether any of rows [first, first + count)
// was set, the rows a page of memory holds included.
bool clear(std::uint32_t first, std::uint32_t count);

}  // namespace fbrt::damage
