// The presenter: a thread that puts the shown page of an emulated screen on
// a display, converted and scaled (convert.h), at the display's rate
// (at most 60 frames a second) and at once after a page flip or a palette
// change, whatever the application does meanwhile. Only rows that differ
// from the last presented copy are converted.
//
// The thread blocks every signal. The calls marked async-signal-safe are
// those the console-switch, stop and fatal-signal handlers make; they never
// wait longer than a bounded moment for the thread.
#pragma once

#include <cstdint>

#include "display/convert.h"
#include "display/output.h"

namespace fbrt::present {

// The memory of an emulated screen: `pages` pages of `width` x `height`
// pixels of `bytes_per_pixel`, rows exactly width x bytes apart, in the
// memory file `memfd` (the presenter maps it for itself).
struct Source {
  int memfd = -1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 1;
  std::uint32_t pages = 2;
};

// Starts presenting `source` on `out`, from source row `first_row` (the
// shown page), the whole display at once, or with `paused` only after
// resume(). False when the source cannot be mapped or the thread cannot be
// started.
bool start(display::Output& out, const Source& source, std::uint32_t first_row,
           const Palette& palette, bool paused);

// Ends the thread. With Last::present everything drawn until the call is on
// the display first.
enum class Last { present, drop };
void stop(Last last);

// The page shown now starts at source row `first_row`; presented at once.
void show_from_row(std::uint32_t first_row);

// Registers [first, first + count) of the palette changed; presented at once.
void set_palette(const Palette& palette, std::uint32_t first, std::uint32_t count);

// Waits until a presentation begun after the call, which compares the
// whole page, is on the display. False when none came within a second.
bool wait_next();

// Async-signal-safe. Stops writing to the display and returns once the
// thread is between frames (or after a bounded wait); with `for_good` it
// never writes again. Returns false when that wait ran out.
bool halt(bool for_good);

// Async-signal-safe. Goes on after halt(false), the whole display again.
void resume();

}  // namespace fbrt::present
