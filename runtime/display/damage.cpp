/*
 * Keeps a flag for each row and each page of a tracked screen, so that a reader can tell which
 * rows may have changed. Writes reported as byte ranges are clipped to the screen, set page flags
 * and wake a sleeping presenter. Page flags are later folded into row flags, which are then taken
 * one by one or cleared together. Tracking has to start first; without it, marks land in a dummy
 * flag and byte ranges are dropped.
 */
#include "display/damage.h"

#include <algorithm>
#include <new>

#include "display/presenter.h"
#include "platform/mappings.h"

namespace fbrt {

namespace detail {

namespace {
// Where every mark lands while no screen is tracked.
std::atomic<std::uint8_t> nowhere[1];
}  // namespace

ScreenChanges screen_changes{nowhere, 0, nowhere, 0, 0, {}};

void wake_presenter() {
  // The exchange lets one of several simultaneous callers see the nonzero value, so one sleep gets
  // one wake.
  if (screen_changes.asleep.exchange(0) != 0) present::wake();
}

}  // namespace detail

namespace damage {

namespace {

using detail::kChangePageShift;
using detail::screen_changes;

constexpr std::uint32_t kPageBytes = 1u << kChangePageShift;

struct Tracked {
  std::byte* flags = nullptr;
  std::size_t flag_bytes = 0;
  std::uint32_t row_bytes = 0;
};
Tracked tracked;

std::atomic<std::uint8_t>* flags_at(std::byte* p, std::size_t n) {
  auto* f = reinterpret_cast<std::atomic<std::uint8_t>*>(p);
  for (std::size_t i = 0; i < n; ++i) new (&f[i]) std::atomic<std::uint8_t>(0);
  return f;
}

}  // namespace

void bytes(Addr a, std::uint64_t n) {
  detail::ScreenChanges& c = screen_changes;
  const std::uint64_t from = std::uint64_t{a} > c.first ? a : c.first;
  const std::uint64_t to = std::uint64_t{a} + n < std::uint64_t{c.first} + c.bytes
                               ? std::uint64_t{a} + n
                               : std::uint64_t{c.first} + c.bytes;
  // With no screen tracked c.bytes is 0, so every range ends here.
  if (n == 0 || from >= to) return;
  const std::uint64_t first_page = (from - c.first) >> kChangePageShift;
  // Uses the last byte, not the end, so a range stopping on a page boundary leaves the next page
  // unmarked.
  const std::uint64_t last_page = (to - 1 - c.first) >> kChangePageShift;
  for (std::uint64_t p = first_page; p <= last_page; ++p)
    c.page[p].store(1, std::memory_order_relaxed);
  detail::wake_if_asleep();
}

bool track(Addr first, std::uint32_t row_bytes, std::uint32_t rows) {
  untrack();
  const std::uint64_t bytes = std::uint64_t{row_bytes} * rows;
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  const std::size_t pages = static_cast<std::size_t>((bytes + kPageBytes - 1) / kPageBytes);
  // One block holds the row flags, then the page flags. The spare row flag keeps index `rows`
  // valid: 480 rows take 481 flags.
  const std::size_t n = std::size_t{rows} + 1 + pages;
  std::byte* p = mappings::allocate(n);
  if (!p) return false;
  tracked = {p, n, row_bytes};
  detail::ScreenChanges& c = screen_changes;
  c.row = flags_at(p, std::size_t{rows} + 1);
  c.page = flags_at(p + std::size_t{rows} + 1, pages);
  c.first = first;
  c.rows = rows;
  c.bytes = static_cast<std::uint32_t>(bytes);
  return true;
}

void untrack() {
  detail::ScreenChanges& c = screen_changes;
  c.rows = 0;
  c.bytes = 0;
  // Marks must point at the dummy before the block is unmapped.
  c.row = c.page = detail::nowhere;
  if (tracked.flags) mappings::unmap(tracked.flags, tracked.flag_bytes);
  tracked = Tracked{};
}

bool take_row(std::uint32_t y) {
  std::atomic<std::uint8_t>& f = screen_changes.row[y];
  // The plain load spares unmarked rows the costlier exchange.
  return f.load(std::memory_order_relaxed) != 0 && f.exchange(0) != 0;
}

void take_pages() {
  detail::ScreenChanges& c = screen_changes;
  if (tracked.row_bytes == 0) return;
  const std::uint32_t pages = (c.bytes + kPageBytes - 1) / kPageBytes;
  for (std::uint32_t p = 0; p < pages; ++p) {
    std::atomic<std::uint8_t>& f = c.page[p];
    if (f.load(std::memory_order_relaxed) == 0 || f.exchange(0) == 0) continue;
    const std::uint64_t from = std::uint64_t{p} << kChangePageShift;
    const std::uint64_t to = std::min<std::uint64_t>(from + kPageBytes, c.bytes);
    // Rows that straddle a page edge count too: bytes 4096 to 8191 with 1000-byte rows mark rows 4
    // to 8.
    for (std::uint64_t y = from / tracked.row_bytes; y <= (to - 1) / tracked.row_bytes; ++y)
      c.row[y].store(1, std::memory_order_relaxed);
  }
}

bool clear(std::uint32_t first, std::uint32_t count) {
  detail::ScreenChanges& c = screen_changes;
  if (tracked.row_bytes == 0) return false;
  // Pending page marks become row marks first, so they are counted and cleared as well.
  take_pages();
  bool any = false;
  for (std::uint32_t y = 0; y <= c.rows; ++y) {
    std::atomic<std::uint8_t>& f = c.row[y];
    if (f.load(std::memory_order_relaxed) == 0) continue;
    f.store(0, std::memory_order_relaxed);
    // No early exit, since the remaining flags still need clearing; subtracting avoids overflow in
    // first + count.
    any = any || (y >= first && y - first < count);
  }
  return any;
}

}  // namespace damage

}  // namespace fbrt
