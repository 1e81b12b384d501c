#include "display/presenter.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "display/damage.h"
#include "display/page_copy.h"
#include "platform/signals.h"

namespace fbrt::present {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16'667);  // 60 a second at most
std::atomic<int> full_compare_ms{kFullCompareMs};
// A vertical blank that comes sooner than this, or later, is not a display's
// retrace (a driver without one returns at once or times out).
constexpr auto kVblankMin = std::chrono::milliseconds(4);
constexpr auto kVblankMax = std::chrono::milliseconds(45);
constexpr long kHaltWaitNs = 100'000'000;
constexpr auto kAnswerWait = std::chrono::seconds(5);

enum Halt : int { presenting = 0, paused = 1, ended = 2 };

// What the application asks for, handed over under the lock.
struct Requests {
  std::uint32_t first_row = 0;
  bool page = false;
  bool palette_changed = false;
  bool compare_all = false;
  bool quit = false;
  std::uint64_t started = 0;
  std::uint64_t done = 0;
};

// How deeply the thread sleeps between frames. A still picture is looked at
// for one more frame after the library announces it sleeps (a change drawn
// just before the announcement may reach memory after it), and then only
// when woken or for the full comparison.
enum class Rest { awake, announced, asleep };

struct State {
  std::mutex mu;
  std::condition_variable presented;
  Requests req;
  Palette registers;  // written under the lock

  // Shared with signal handlers: lock-free atomics only.
  std::atomic<int> halted{presenting};
  std::atomic<bool> busy{false};
  std::atomic<bool> again{false};
  std::atomic<bool> live{false};
  // Counts the requests; the thread sleeps on it as a futex, which a
  // request (also from a signal handler) wakes.
  std::atomic<std::uint32_t> wake_word{0};
  std::atomic<std::uint64_t> looks{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> asleep{false};

  // The thread's own.
  pthread_t thread{};
  display::Scanout* out = nullptr;
  Source src;
  std::optional<Converter> conv;
  PageCopy copy;
  std::vector<std::uint8_t> changed;  // rows of the page presented this frame
  std::vector<std::uint8_t> before;   // rows written into the other frame last time
  std::vector<std::uint8_t> recheck;  // rows changed last frame, looked at once more
  std::uint32_t first_row = 0;
  unsigned clear_frames = 0;
};

// Never destroyed, and not on the heap: a signal handler may look at it at
// any moment, also while the process exits, and a data limit must not keep
// it from being made.
alignas(State) unsigned char state_bytes[sizeof(State)];
State& state() {
  static State& s = *new (state_bytes) State;
  return s;
}

void wake(State& s) {
  s.wake_word.fetch_add(1);
  syscall(SYS_futex, &s.wake_word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool woken(const State& s, std::uint32_t seen) { return s.wake_word.load() != seen; }

// Sleeps for `d` (for good with a negative one) unless a request came after
// `seen` was read, or comes.
void sleep_for(State& s, std::uint32_t seen, std::chrono::nanoseconds d) {
  const timespec t{static_cast<time_t>(d.count() / 1'000'000'000),
                   static_cast<long>(d.count() % 1'000'000'000)};
  syscall(SYS_futex, &s.wake_word, FUTEX_WAIT_PRIVATE, seen, d.count() < 0 ? nullptr : &t, nullptr,
          0);
}

bool real_vblank(State& s) {
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    if (!s.out->wait_vblank()) return false;
    const auto took = Clock::now() - t0;
    if (took < kVblankMin || took > kVblankMax) return false;
  }
  return true;
}

// Which rows of the shown page a frame looks at.
enum class Look { changed, all, everything };

struct Frame {
  bool drawn = false;    // something was recorded, or is looked at again
  bool changed = false;  // something differed from what is shown
  bool halted = false;   // the frame was cut short
};

// Marks in s.changed the rows of the shown page that differ from the copy
// and are to be looked at: the rows drawing recorded, the ones it recorded
// a frame ago (a store may reach memory after its record), or all. Returns
// whether there was any such row. Records of rows outside the shown page
// are dropped: a page flip compares everything.
bool look(State& s, const std::uint8_t* page, Look how) {
  std::fill(s.changed.begin(), s.changed.end(), 0);
  damage::take_pages();
  bool drawn = false;
  const std::uint32_t rows = s.src.height;
  const std::uint32_t all_rows = rows * s.src.pages;
  for (std::uint32_t y = 0; y < all_rows; ++y) {
    const bool marked = damage::take_row(y);
    if (y < s.first_row || y >= s.first_row + rows) continue;
    const std::uint32_t r = y - s.first_row;
    const bool looked_again = s.recheck[r] != 0;
    s.recheck[r] = marked;
    drawn = drawn || marked || looked_again;
    if (how == Look::everything) continue;
    if ((marked || looked_again || how == Look::all) && s.copy.update(page, r)) s.changed[r] = 1;
  }
  if (how == Look::everything) {
    s.copy.take_all(page);
    std::fill(s.changed.begin(), s.changed.end(), 1);
  }
  return drawn;
}

// One frame: the rows that differ from the last presented copy, converted
// from that copy into the display.
Frame present_frame(State& s, Look how) {
  const Converter& c = *s.conv;
  const std::uint8_t* page = s.src.pixels + std::size_t{s.first_row} * c.source_row_bytes();
  Frame f;
  f.drawn = look(s, page, how);
  const bool any = std::find(s.changed.begin(), s.changed.end(), 1) != s.changed.end();
  f.changed = any;
  const bool two = s.out->frames() == 2;
  const bool old = two && std::find(s.before.begin(), s.before.end(), 1) != s.before.end();
  if (!any && !old && s.clear_frames == 0) return f;

  std::uint8_t* frame = s.out->frame();
  const std::uint32_t line = s.out->line_bytes();
  const bool cleared = s.clear_frames > 0;
  if (cleared) {
    std::memset(frame, 0, std::size_t{line} * s.out->height());
    --s.clear_frames;
  }
  const Converter::Written w = c.write(s.copy.data(), s.changed.data(),
                                       two ? s.before.data() : nullptr, frame, line, s.halted);
  if (!w.complete) {
    f.halted = true;
    return f;
  }
  if (cleared)
    s.out->show(0, s.out->height());
  else
    s.out->show(w.top, w.bottom);
  s.frames.fetch_add(1);
  if (two) s.before.assign(s.changed.begin(), s.changed.end());
  return f;
}

// Waits for the moment of the next frame: the display's vertical blank
// where it has one, else the next sixtieth of a second; a request (page,
// palette, a wait for the next presentation, a change drawn while asleep)
// cuts the wait short.
void wait_for_frame(State& s, std::uint32_t seen, bool vblank, Rest rest, unsigned frames,
                    Clock::time_point next_full) {
  if (s.halted.load() != presenting) {
    sleep_for(s, seen, std::chrono::seconds(1));
  } else if (rest == Rest::asleep) {
    sleep_for(s, seen, std::max<Clock::duration>(next_full - Clock::now(), Clock::duration{}));
  } else if (vblank) {
    // At most 60 a second, also on a faster display.
    const auto since = Clock::now();
    const auto at_least = frames * kFrame - std::chrono::milliseconds(2);
    while (!woken(s, seen) && s.out->wait_vblank() && Clock::now() - since < at_least) {
    }
  } else {
    sleep_for(s, seen, frames * kFrame);
  }
}

// Frames from one look to the next. A program that keeps drawing what is
// on the display already (redrawing the same picture, each point of a
// scaled-down one several times over) records changes at every frame that
// come to nothing; after a few such frames in a row the rows are looked at
// every second, then every fourth frame, until one really differs. Each
// wake-up of the thread costs tens of microseconds of processor time on
// some machines, more than the comparisons it makes.
constexpr unsigned kVainFrames = 3;
unsigned frames_between(unsigned vain) {
  return vain < kVainFrames ? 1 : vain < 2 * kVainFrames ? 2 : 4;
}

// The next state of rest: awake while anything is drawn or asked for; a
// quiet frame announces the sleep (drawing then wakes the thread with its
// first change), and a second one begins it.
Rest next_rest(Rest rest, bool quiet) {
  detail::ScreenChanges& c = detail::screen_changes;
  if (!quiet) {
    c.asleep.store(0);
    return Rest::awake;
  }
  if (rest == Rest::awake) {
    c.asleep.store(1);
    return Rest::announced;
  }
  return Rest::asleep;
}

void* run(void*) {
  State& s = state();
  bool vblank = false;
  Look first = Look::everything;
  Rest rest = Rest::awake;
  unsigned vain = 0;  // frames in a row whose records came to nothing
  s.clear_frames = s.out->frames();
  const auto period = [] {
    const int ms = full_compare_ms.load();
    // Never: as far ahead as a steady clock's time can be.
    return ms > 0 ? Clock::duration(std::chrono::milliseconds(ms))
                  : Clock::duration(std::chrono::hours(24 * 365));
  };
  auto next_full = Clock::now() + period();
  int period_ms = full_compare_ms.load();
  std::uint32_t seen = s.wake_word.load();
  for (std::uint64_t n = 0;; ++n) {
    // The first frame goes out at once; the display's rate is found after it.
    if (n == 1) vblank = real_vblank(s);
    if (n > 0) wait_for_frame(s, seen, vblank, rest, frames_between(vain), next_full);
    seen = s.wake_word.load();

    bool page = false, palette = false, compare_all = false;
    Palette colours;
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      if (s.req.quit) break;
      page = s.req.page;
      palette = s.req.palette_changed;
      compare_all = s.req.compare_all;
      if (page) s.first_row = s.req.first_row;
      if (palette) colours = s.registers;
      s.req.page = s.req.palette_changed = s.req.compare_all = false;
      generation = ++s.req.started;
    }
    if (palette) s.conv->set_palette(colours);
    // After the display was given up (another console, a stop) it may hold
    // anything: all of it again, the black around the picture too.
    if (s.again.exchange(false)) {
      first = Look::everything;
      s.clear_frames = s.out->frames();
    }
    const auto now = Clock::now();
    if (full_compare_ms.load() != period_ms) {
      period_ms = full_compare_ms.load();
      next_full = now + period();
    }
    const bool full = now >= next_full;
    if (full || compare_all || page) next_full = now + period();
    // A page flip needs only the rows where the pages differ, found by
    // comparing all of them with what is shown; a new palette changes every
    // row of a palette picture and none of any other.
    Look how = first;
    if (how != Look::everything) {
      if (palette && s.src.bytes_per_pixel == 1)
        how = Look::everything;
      else if (full || compare_all || page)
        how = Look::all;
      else
        how = Look::changed;
    }

    s.out->settle();
    // Paired with halt(): either halt sees busy, or this sees the halt.
    s.busy.store(true);
    const bool quiet_requests = !(page || palette || compare_all);
    bool quiet = quiet_requests;
    if (s.halted.load() == presenting) {
      const Frame f = present_frame(s, how);
      if (f.halted)
        s.again.store(true);
      else
        first = Look::changed;
      quiet = quiet && !f.drawn && !f.halted;
      vain = f.drawn && !f.changed && quiet_requests ? vain + 1 : 0;
    }
    s.busy.store(false);
    s.looks.fetch_add(1);
    rest = next_rest(rest, quiet);
    s.asleep.store(rest == Rest::asleep);

    {
      std::lock_guard<std::mutex> lock(s.mu);
      s.req.done = generation;
    }
    s.presented.notify_all();
  }
  detail::screen_changes.asleep.store(0);
  s.asleep.store(false);
  return nullptr;
}

// The thread's memory, made before it starts: the converter, the copy and
// the row flags. False when the memory cannot be had.
bool prepare(State& s, display::Scanout& out, const Source& source) {
  try {
    s.conv.emplace(source.width, source.height, source.bytes_per_pixel, out.format(), out.width(),
                   out.height());
    s.copy.reset(source.width * source.bytes_per_pixel, source.height);
    s.changed.assign(source.height, 0);
    s.before.assign(source.height, 0);
    s.recheck.assign(source.height, 0);
  } catch (const std::bad_alloc&) {
    s.conv.reset();
    s.copy.reset(0, 0);
    s.changed = s.before = s.recheck = {};
    return false;
  }
  return true;
}

}  // namespace

bool start(display::Scanout& out, const Source& source, std::uint32_t first_row, bool paused) {
  State& s = state();
  stop(Last::drop);
  if (!prepare(s, out, source)) {
    errno = ENOMEM;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.conv->set_palette(s.registers);
    s.req = Requests{};
    s.req.first_row = first_row;
  }
  s.out = &out;
  s.src = source;
  s.first_row = first_row;
  s.halted.store(paused ? Halt::paused : presenting);
  s.again.store(false);
  s.looks.store(0);
  s.frames.store(0);
  detail::screen_changes.asleep.store(0);
  if (!signals::start_thread(s.thread, run, "fbrt-present")) {
    s.conv.reset();
    return false;
  }
  s.live.store(true);
  return true;
}

void stop(Last last) {
  State& s = state();
  if (!s.live.load()) return;
  if (last == Last::present) wait_next();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.req.quit = true;
  }
  wake(s);
  pthread_join(s.thread, nullptr);
  s.live.store(false);
  s.conv.reset();
  s.out = nullptr;
}

void show_from_row(std::uint32_t first_row) {
  State& s = state();
  if (!s.live.load()) return;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.req.first_row = first_row;
    s.req.page = true;
  }
  wake(s);
}

void set_registers(std::uint32_t first, std::uint32_t count, const std::uint16_t* red,
                   const std::uint16_t* green, const std::uint16_t* blue) {
  State& s = state();
  const std::uint32_t from = std::min<std::uint32_t>(first, 256);
  const std::size_t n = std::min<std::uint32_t>(count, 256 - from);
  {
    std::lock_guard<std::mutex> lock(s.mu);
    std::memcpy(s.registers.red + from, red, n * 2);
    std::memcpy(s.registers.green + from, green, n * 2);
    std::memcpy(s.registers.blue + from, blue, n * 2);
    s.req.palette_changed = true;
  }
  if (s.live.load()) wake(s);
}

void reset_registers() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.registers = Palette{};
}

bool wait_next() {
  State& s = state();
  if (!s.live.load()) return true;
  std::unique_lock<std::mutex> lock(s.mu);
  s.req.compare_all = true;
  const std::uint64_t target = s.req.started + 1;
  wake(s);
  return s.presented.wait_for(lock, kAnswerWait, [&] { return s.req.done >= target; });
}

void wake() {
  State& s = state();
  if (s.live.load()) wake(s);
}

void set_full_compare(int milliseconds) {
  full_compare_ms.store(milliseconds);
  // A sleeping thread counts the time to its next comparison anew.
  wake();
}

Activity activity() {
  const State& s = state();
  return {s.looks.load(), s.frames.load(), s.asleep.load()};
}

bool halt(bool for_good) {
  State& s = state();
  int expected = presenting;
  if (for_good)
    s.halted.store(ended);
  else
    s.halted.compare_exchange_strong(expected, paused);
  // The thread checks the flag before every row it writes: it is out of
  // the display within a row.
  timespec t0{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  while (s.busy.load()) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((now.tv_sec - t0.tv_sec) * 1'000'000'000L + (now.tv_nsec - t0.tv_nsec) > kHaltWaitNs)
      return false;
  }
  return true;
}

void resume() {
  State& s = state();
  int expected = paused;
  if (s.halted.compare_exchange_strong(expected, presenting)) {
    s.again.store(true);
    if (s.live.load()) wake(s);
  }
}

}  // namespace fbrt::present
