// What the library's drawing records when it changes the screen, so that an
// emulated screen (one the display device does not show by itself) reaches
// the monitor at the next frame and nothing is looked at while the picture
// is still. The inline operations of these headers record their changes
// here too. Writes through fbrt::ptr are not recorded: a full comparison at
// a low rate finds them, and intr98 shows them at once.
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

// The byte at application address `a` changed, wherever it is.
inline void changed_byte(std::uint32_t a) {
  ScreenChanges& c = screen_changes;
  const std::uint32_t at = a - c.first;
  if (at >= c.bytes) return;
  c.page[at >> kChangePageShift].store(1, std::memory_order_relaxed);
  wake_if_asleep();
}

}  // namespace fbrt::detail
