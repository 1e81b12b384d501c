// What the library's drawing records when it changes the screen of an
// emulated screen (one the display device does not show by itself): that
// the program draws, and where, so that the presenter stays awake while it
// does and the first change after a still spell can wake it. The inline
// operations of these headers record their changes here too. Writes
// through fbrt::ptr are not recorded; the presenter finds them by comparing
// the page while it is awake, and by the page's write protection while it
// sleeps.
//
// Why relaxed flags are enough, on the ARM cores of a Raspberry Pi too,
// which may let the presenter see a flag before the pixel stored ahead of
// it (and some drawing sets its flag first and stores after): no pixel
// reaches the display because of its flag. The presenter compares every
// row of the shown page with what it presented, at every frame while it is
// awake, so a pixel that becomes visible to it late is found at the next
// frame, and a row flagged while a frame compares it is looked at again
// then. Before it sleeps it announces the sleep (the page write-protected,
// or `asleep` set, an atomic store that orders everything before it) and
// compares the whole page once more a frame later: a store made before the
// announcement has reached every core's view of memory long before a frame
// (tens of nanoseconds against 16 ms), and one made after it either faults
// on the protection, which wakes the presenter before the store is made
// again, or reads `asleep` as set through its flag and wakes it. A frame
// that a fault woke counts as a change even when the store it is for has
// not landed yet, so the presenter looks again at the next frame.
//
// Internal to the library and its headers; programs do not use it.
#pragma once

#include <atomic>
#include <cstdint>

namespace fbrt::detail {

struct ScreenChanges {
  // One flag a row of the screen's memory (every page); the flag at index
  // `rows` takes every row beyond, which nothing presents. Without an
  // emulated screen `rows` is 0 and every mark lands in that one flag.
  std::atomic<std::uint8_t>* row = nullptr;
  std::uint32_t rows = 0;
  // The same for bytes of application memory, a flag a 4 KiB page of the
  // screen's memory [first, first + bytes); bytes is 0 without one.
  std::atomic<std::uint8_t>* page = nullptr;
  std::uint32_t first = 0;
  std::uint32_t bytes = 0;
  // The presenter sleeps: the first change after a still spell wakes it.
  std::atomic<std::uint32_t> asleep{0};
};

extern ScreenChanges screen_changes;

inline constexpr std::uint32_t kChangePageShift = 12;

// The one system call a change can cost: the first after a still spell.
void wake_presenter();

inline void wake_if_asleep() {
  if (screen_changes.asleep.load(std::memory_order_relaxed) != 0) [[unlikely]]
    wake_presenter();
}

// Row y of the screen changed. A flag set already was set after the
// presenter last took it, by a mark that looked whether it sleeps: only the
// first mark of a row looks.
inline void changed_row(std::uint32_t y) {
  ScreenChanges& c = screen_changes;
  std::atomic<std::uint8_t>& f = c.row[y < c.rows ? y : c.rows];
  if (f.load(std::memory_order_relaxed) != 0) return;
  f.store(1, std::memory_order_relaxed);
  wake_if_asleep();
}

// Rows [top, top + count) changed: every row marked, and the sleep looked
// at once for the run; the rows past the screen's last one land in the one
// flag that takes them.
inline void changed_rows(std::uint32_t top, std::uint32_t count) {
  ScreenChanges& c = screen_changes;
  if (count == 0) return;
  if (top >= c.rows) return changed_row(top);
  const std::uint32_t end = count < c.rows - top ? top + count : c.rows;
  for (std::uint32_t y = top; y < end; ++y) c.row[y].store(1, std::memory_order_relaxed);
  wake_if_asleep();
}

// The byte at application address `a` changed, wherever it is.
inline void changed_byte(std::uint32_t a) {
  ScreenChanges& c = screen_changes;
  const std::uint32_t at = a - c.first;
  if (at >= c.bytes) return;
  c.page[at >> kChangePageShift].store(1, std::memory_order_relaxed);
  wake_if_asleep();
}

}  // namespace fbrt::detail
