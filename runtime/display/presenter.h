// The presenter: a thread that puts the shown page of an emulated screen on
// a display, converted and scaled (frame_pass.h), at the display's pace:
// its frames fall on the display's vertical blanks where it has them, and
// otherwise on a stand-in at 60 a second on absolute deadlines, so that a
// program that changes its picture every frame has every change shown.
//
// While the picture changes the thread is awake and compares the whole
// shown page with what it presented at every frame; a change reaches the
// display at the next frame, whoever made it (the library's drawing, or a
// store through fbrt::ptr). Once nothing changes it sleeps: the shown page
// is write-protected (write_watch.h), and the first store into it wakes the
// thread, which shows it at once. Where the protection cannot be had, the
// first change the library's drawing records (display/damage.h) wakes it,
// and a comparison of the whole page twice a second finds what was written
// around the library. A page flip and a palette change are shown at once.
//
// The thread blocks every signal. The calls marked async-signal-safe are
// those the console-switch, stop and fatal-signal handlers make; they never
// wait longer than a bounded moment for the thread. Nothing the
// application's thread calls holds a lock that a signal handler's ending
// could wait for.
#pragma once

#include <cstdint>

#include "display/convert.h"
#include "display/output.h"

namespace fbrt::present {

// How often a still picture is compared whole where stores around the
// library cannot be watched, in milliseconds, unless set_full_compare()
// says otherwise (0: never, for tests that must see only what drawing
// records).
inline constexpr int kFullCompareMs = 500;
void set_full_compare(int milliseconds);

// Whether a still picture's page is write-protected to find stores made
// around the library (the default), or not (for tests of the other way).
void set_write_watch(bool on);

// The memory of an emulated screen: `pages` pages of `width` x `height`
// pixels of `bytes_per_pixel`, rows exactly width x bytes apart, from
// `pixels` on (the screen's place in the application window, which stays
// mapped while the presenter runs).
struct Source {
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 1;
  std::uint32_t pages = 2;
};

// Starts presenting `source` on `out`, from source row `first_row` (the
// shown page), the whole display at once, or with `paused` only after
// resume(). False (errno set: ENOMEM when its memory cannot be had, or why
// the thread cannot start) when it cannot.
bool start(display::Scanout& out, const Source& source, std::uint32_t first_row, bool paused);

// Whether the thread runs.
bool running();

// Ends the thread. With Last::present everything drawn until the call is on
// the display first.
enum class Last { present, drop };
void stop(Last last);

// The page shown now starts at source row `first_row`; presented at once.
void show_from_row(std::uint32_t first_row);

// The 256 palette registers of emulated screens, whether a presenter runs
// or not: registers [first, first + count) take the 16-bit components
// given; a running presenter shows them at once. reset_registers() makes
// them all black, as at start-up.
void set_registers(std::uint32_t first, std::uint32_t count, const std::uint16_t* red,
                   const std::uint16_t* green, const std::uint16_t* blue);
void reset_registers();

// Shows everything drawn until the call at once, and waits until it is on
// the display. False when the presenter did not answer within a few
// seconds.
bool flush();

// The vertical retrace of an emulated screen: waits for the display's next
// frame, which shows everything drawn until the call, so that a loop that
// draws and waits shows one frame a pass. While the picture is not shown
// (another console) the frames keep their pace without being shown. False
// when the presenter did not answer within a few seconds.
bool wait_frame();

// A change was drawn while the thread slept (display/damage.h).
void wake();

// What the thread has done since it started: the times it looked at the
// picture, the frames it wrote to the display, whether it sleeps now (with
// nothing drawn, until a change), and whether its sleep is watched by the
// page's write protection.
struct Activity {
  std::uint64_t looks = 0;
  std::uint64_t frames = 0;
  bool asleep = false;
  bool watched = false;
};
Activity activity();

// Async-signal-safe. Stops writing to the display and returns once the
// thread is between frames (or after a bounded wait); with `for_good` it
// never writes again. Returns false when that wait ran out.
bool halt(bool for_good);

// Async-signal-safe. Goes on after halt(false), the whole display again.
void resume();

}  // namespace fbrt::present
