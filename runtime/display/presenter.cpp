#include "display/presenter.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "display/damage.h"
#include "display/frame_pass.h"
#include "display/write_watch.h"
#include "platform/signals.h"
#include "platform/ticks.h"

namespace fbrt::present {

namespace {

constexpr std::int64_t kMsNs = 1'000'000;
// A vertical blank that comes sooner than this, or later, is not a display's
// retrace (a driver without one returns at once or times out).
constexpr std::int64_t kVblankMinNs = 4 * kMsNs;
constexpr std::int64_t kVblankMaxNs = 45 * kMsNs;
constexpr std::int64_t kHaltWaitNs = 100 * kMsNs;
constexpr std::int64_t kAnswerWaitNs = 5000 * kMsNs;
constexpr std::int64_t kPausedLookNs = 1000 * kMsNs;

std::atomic<int> full_compare_ms{kFullCompareMs};
std::atomic<bool> write_watch{true};

enum Halt : int { presenting = 0, paused = 1, ended = 2 };

// The palette registers, written by the application's thread and read by
// the presenter between frames. A count that is odd while they change lets
// the presenter take a whole change or wait for the next frame, never
// waiting for the application, whose thread a signal handler may have
// interrupted in the middle of a change.
struct Registers {
  std::atomic<std::uint32_t> sequence{0};
  std::atomic<std::uint16_t> red[256] = {}, green[256] = {}, blue[256] = {};
};

// What the application asks for. Lock-free throughout: a signal handler
// that ends the process asks for a last frame while the application's
// thread may be halfway through asking for one itself.
struct Requests {
  std::atomic<std::uint32_t> first_row{0};
  std::atomic<bool> page{false};
  std::atomic<bool> palette{false};
  std::atomic<bool> flush{false};  // everything drawn, at once
  std::atomic<bool> paced{false};  // everything drawn, at the display's next frame
  std::atomic<bool> quit{false};
  // A request that cannot wait for the display's next frame.
  std::atomic<bool> urgent{false};
  // Frames begun and finished; the application sleeps on `done`.
  std::atomic<std::uint32_t> started{0};
  std::atomic<std::uint32_t> done{0};
};

// How deeply the thread sleeps between frames. A quiet frame announces the
// sleep (the page is write-protected, or the first change drawing records
// wakes the thread), and the next one looks once more before the thread
// sleeps: a store made just before the announcement may reach memory after
// it.
enum class Rest { awake, announced, asleep };

// What the thread works with: made before it starts, its own while it runs.
struct Job {
  display::Scanout* out = nullptr;
  Source src;
  FramePass pass;
  std::uint32_t first_row = 0;
  unsigned clear_frames = 0;
  // Whether the last announcement asked for the write protection.
  bool watch_asked = false;
};

struct State {
  Requests req;
  Registers registers;
  // Shared with signal handlers: lock-free atomics only.
  std::atomic<int> halted{presenting};
  std::atomic<bool> busy{false};
  std::atomic<bool> again{false};
  std::atomic<bool> live{false};
  // Counts the wake-ups; the thread sleeps on it, which a request (also
  // from a signal handler) wakes.
  std::atomic<std::uint32_t> wake_word{0};
  std::atomic<std::uint64_t> looks{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<bool> asleep{false};
  std::atomic<bool> watched{false};
  // The display's vertical blank paces the frames (found after the first).
  std::atomic<bool> vblank{false};
  pthread_t thread{};
  Job job;
};

// Never destroyed, and not on the heap: a signal handler may look at it at
// any moment, also while the process exits, and a data limit must not keep
// it from being made.
alignas(State) unsigned char state_bytes[sizeof(State)];
State& state() {
  static State& s = *new (state_bytes) State;
  return s;
}

// Async-signal-safe.
void wake(State& s, bool urgent) {
  if (urgent) s.req.urgent.store(true);
  s.wake_word.fetch_add(1);
  ticks::wake(s.wake_word);
}

void woken_by_store() { wake(state(), true); }

// Sleeps until woken, or until `deadline_ns` (never, when negative).
void sleep_until_woken(State& s, std::int64_t deadline_ns) {
  const std::uint32_t seen = s.wake_word.load();
  if (s.req.urgent.load() || s.req.quit.load()) return;
  ticks::wait(s.wake_word, seen, deadline_ns);
}

// Whether the display's vertical blank paces the frames, found while the
// frames go out: a display without one answers at once, or fails, or
// takes far longer than a frame. The frames wait for it from the first on,
// and the time from one wait's end to the next one's decides (a frame
// that took longer than a blank's period makes that two periods, which
// still is a display's).
class Rhythm {
 public:
  // Waits for the display's next frame: its vertical blank, or the next
  // sixtieth of a second on the stand-in's deadlines. A request that cannot
  // wait cuts the stand-in's wait short.
  void wait(State& s) {
    if (vblank_) {
      const bool ok = s.job.out->wait_vblank();
      const std::int64_t now = ticks::now_ns();
      learn(s, ok, now - last_);
      last_ = now;
      if (vblank_) return;
    }
    const std::int64_t deadline = ticks::next_tick(ticks::now_ns(), ticks::kStandInPeriodNs);
    while (!s.req.urgent.exchange(false) && !s.req.quit.load() && ticks::now_ns() < deadline)
      sleep_until_woken(s, deadline);
  }

 private:
  static constexpr int kTimedWaits = 3;
  void learn(State& s, bool ok, std::int64_t took) {
    if (decided_) {
      if (!ok) vblank_ = false;
    } else if (!ok || (waits_ > 0 && (took < kVblankMinNs || took > kVblankMaxNs))) {
      vblank_ = false;
      decided_ = true;
    } else if (++waits_ > kTimedWaits) {
      decided_ = true;
    }
    s.vblank.store(decided_ && vblank_);
  }
  bool vblank_ = true;
  bool decided_ = false;
  int waits_ = 0;
  std::int64_t last_ = 0;  // when the last wait ended
};

// Waits for the display's `frames`-th next frame.
void wait_next_frame(State& s, Rhythm& rhythm, unsigned frames) {
  for (unsigned i = 0; i < frames; ++i) {
    rhythm.wait(s);
    if (s.req.urgent.exchange(false) || s.req.quit.load()) return;
  }
}

std::int64_t full_compare_period_ns() {
  const int ms = full_compare_ms.load();
  return ms > 0 ? ms * kMsNs : -1;
}

// Waits for the moment of the next frame, `frames` frames on.
void wait_for_frame(State& s, Rhythm& rhythm, Rest rest, unsigned frames, std::int64_t next_full) {
  if (s.halted.load() != presenting) {
    // Nothing is shown; a wait for the retrace still keeps the display's
    // pace, on the stand-in's deadlines.
    if (s.req.paced.load())
      sleep_until_woken(s, ticks::next_tick(ticks::now_ns(), ticks::kStandInPeriodNs));
    else
      sleep_until_woken(s, ticks::now_ns() + kPausedLookNs);
    s.req.urgent.store(false);
    return;
  }
  if (rest == Rest::asleep) {
    // Watched by the page's protection, the sleep needs no timer.
    const std::int64_t deadline = s.watched.load() ? -1 : next_full;
    while (!s.req.urgent.load() && !s.req.paced.load() && !s.req.quit.load() &&
           (deadline < 0 || ticks::now_ns() < deadline))
      sleep_until_woken(s, deadline);
    // A change, a page flip or a palette is shown at once; a wait for the
    // retrace, at the display's next frame.
    if (s.req.urgent.exchange(false) || !s.req.paced.load()) return;
    frames = 1;
  }
  // A wait for the retrace is served at the display's very next frame.
  wait_next_frame(s, rhythm, s.req.paced.load() ? 1 : frames);
}

// A change of the registers: the count odd while it lasts. The fence keeps
// the registers' stores from being seen before the count that says they
// change (on ARM a store may otherwise pass the increment's).
void begin_change(Registers& r) {
  r.sequence.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}
void end_change(Registers& r) { r.sequence.fetch_add(1, std::memory_order_release); }

// Takes the palette when no change of it is under way; false otherwise.
bool take_registers(const Registers& r, Palette& p) {
  const std::uint32_t before = r.sequence.load(std::memory_order_acquire);
  if (before % 2 != 0) return false;
  for (int i = 0; i < 256; ++i) {
    p.red[i] = r.red[i].load(std::memory_order_relaxed);
    p.green[i] = r.green[i].load(std::memory_order_relaxed);
    p.blue[i] = r.blue[i].load(std::memory_order_relaxed);
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  return r.sequence.load(std::memory_order_relaxed) == before;
}

// What a frame looks at: nothing, where the page is write-protected and no
// store faulted (nothing can differ); the rows that differ from what is
// shown; or everything again.
enum class Look { nothing, changed, everything };

struct Frame {
  bool drawn = false;    // drawing recorded changes since the last look
  bool changed = false;  // something differed from what was shown
  bool halted = false;   // the frame was cut short
};

const std::uint8_t* shown_page(const Job& j) {
  return j.src.pixels + std::size_t{j.first_row} * j.src.width * j.src.bytes_per_pixel;
}

Frame present_frame(State& s, Look how) {
  Job& j = s.job;
  Frame f;
  if (how == Look::nothing) return f;
  // Drawing's records say only that the program draws; the rows are
  // compared all the same. The next record of a row is the first again,
  // which looks whether the thread sleeps.
  f.drawn = damage::clear(j.first_row, j.src.height);
  std::uint8_t* frame = j.out->frame();
  const std::uint32_t line = j.out->line_bytes();
  const bool cleared = j.clear_frames > 0;
  if (cleared) {
    std::memset(frame, 0, std::size_t{line} * j.out->height());
    --j.clear_frames;
    how = Look::everything;
  }
  // A row of the shown page recorded since the flags were dropped above.
  const FramePass::Drawing drawing{
      [](void* first_row, std::uint32_t row) {
        return damage::marked(*static_cast<const std::uint32_t*>(first_row) + row);
      },
      &j.first_row};
  const FramePass::Result r =
      j.pass.run(shown_page(j),
                 how == Look::everything ? FramePass::Look::everything : FramePass::Look::changed,
                 drawing, frame, line, s.halted);
  if (!r.complete) {
    f.halted = true;
    return f;
  }
  f.changed = r.changed;
  if (cleared)
    j.out->show(0, j.out->height());
  else if (r.wrote)
    j.out->show(r.top, r.bottom);
  else
    return f;
  s.frames.fetch_add(1);
  return f;
}

// The sleep announced: the shown page write-protected where it can be, and
// otherwise the first change drawing records wakes the thread.
void announce(State& s) {
  Job& j = s.job;
  const std::size_t bytes = std::size_t{j.src.width} * j.src.bytes_per_pixel * j.src.height;
  watch::disarm();
  j.watch_asked = write_watch.load();
  const bool watched = j.watch_asked && watch::arm(shown_page(j), bytes);
  s.watched.store(watched);
  damage::clear(0, 0);
  detail::screen_changes.asleep.store(watched ? 0 : 1);
}

// Whether the announcement still holds: no store faulted, or no record
// woke the thread (a record on the page not shown wakes it too).
bool still_announced(const State& s) {
  if (s.job.watch_asked != write_watch.load()) return false;
  return s.watched.load() ? watch::armed() : detail::screen_changes.asleep.load() != 0;
}

void wake_up(State& s) {
  watch::disarm();
  s.watched.store(false);
  detail::screen_changes.asleep.store(0);
}

// Frames from one look to the next. A program that keeps drawing what is on
// the display already (redrawing the same picture, each point of a
// scaled-down one several times over) records changes at every frame that
// come to nothing, and keeps the thread awake, looking at what it draws at
// the display's pace; after a few such frames in a row it is looked at
// every other frame, until something differs. A store around the library
// still reaches the display within two frames.
constexpr unsigned kVainFrames = 3;
unsigned frames_between(unsigned vain) { return vain < kVainFrames ? 1 : 2; }

Rest next_rest(State& s, Rest rest, bool quiet) {
  if (!quiet) {
    wake_up(s);
    return Rest::awake;
  }
  if (rest == Rest::announced && still_announced(s)) return Rest::asleep;
  if (rest == Rest::asleep && still_announced(s)) return Rest::asleep;
  announce(s);
  return Rest::announced;
}

void* run(void* arg) {
  State& s = *static_cast<State*>(arg);
  Job& j = s.job;
  Rhythm rhythm;
  bool everything = true;
  Rest rest = Rest::awake;
  unsigned vain = 0;  // frames in a row whose records came to nothing
  std::uint32_t last_caught = watch::caught();
  j.clear_frames = j.out->frames();
  std::int64_t next_full = -1;
  for (std::uint64_t n = 0;; ++n) {
    // The first frame goes out at once; the display's rate is found as the
    // next ones wait for it.
    if (n > 0) wait_for_frame(s, rhythm, rest, frames_between(vain), next_full);
    // Counted before the requests are taken: a wait asked for after the
    // count is served by a frame that takes it.
    const std::uint32_t generation = s.req.started.fetch_add(1) + 1;
    if (s.req.quit.load()) break;
    const bool page = s.req.page.exchange(false);
    if (page) j.first_row = s.req.first_row.load();
    bool palette = s.req.palette.exchange(false);
    const bool flush = s.req.flush.exchange(false);
    s.req.paced.store(false);
    // A palette halfway through its change is taken at the next frame.
    bool palette_waits = false;
    if (palette) {
      Palette colours;
      if (take_registers(s.registers, colours)) {
        j.pass.set_palette(colours);
      } else {
        s.req.palette.store(true);
        palette = false;
        palette_waits = true;
      }
    }
    // After the display was given up (another console, a stop) it may hold
    // anything: all of it again, the black around the picture too.
    if (s.again.exchange(false)) {
      everything = true;
      j.clear_frames = j.out->frames();
    }
    const std::int64_t now = ticks::now_ns();
    const std::int64_t period = full_compare_period_ns();
    const bool full =
        rest == Rest::asleep && !s.watched.load() && next_full >= 0 && now >= next_full;
    next_full = period < 0 ? -1 : now + period;
    // A new palette changes every row of a palette picture and none of any
    // other. A page flip compares all rows with what is shown, as every
    // frame does; only a sleep that no store interrupted looks at nothing.
    Look how = Look::changed;
    if (everything || (palette && j.src.bytes_per_pixel == 1))
      how = Look::everything;
    else if (rest == Rest::asleep && s.watched.load() && watch::armed() && !page && !flush && !full)
      how = Look::nothing;

    j.out->settle();
    // Paired with halt(): either halt sees busy, or this sees the halt.
    s.busy.store(true);
    // A store that the write protection caught is a change, even where the
    // frame looked before the store landed (the thread may look while the
    // store is still being retried): the page is protected again only after
    // another look.
    const std::uint32_t caught = watch::caught();
    const bool stored = caught != last_caught;
    last_caught = caught;
    // A flush or a wait for the retrace that finds nothing new is quiet.
    const bool quiet_requests = !(page || palette || palette_waits || stored);
    bool quiet = quiet_requests;
    if (s.halted.load() == presenting) {
      const Frame f = present_frame(s, how);
      if (f.halted)
        s.again.store(true);
      else
        everything = false;
      quiet = quiet && !f.drawn && !f.changed && !f.halted;
      vain = f.drawn && !f.changed && quiet_requests ? vain + 1 : 0;
    }
    s.busy.store(false);
    s.looks.fetch_add(1);
    rest = next_rest(s, rest, quiet);
    s.asleep.store(rest == Rest::asleep);
    s.req.done.store(generation);
    ticks::wake(s.req.done);
  }
  wake_up(s);
  s.asleep.store(false);
  return nullptr;
}

// Waits until the frame after `asked` (the count of frames begun when the
// request was made) is done.
bool answered(State& s, std::uint32_t asked) {
  const std::uint32_t target = asked + 1;
  const std::int64_t end = ticks::now_ns() + kAnswerWaitNs;
  for (;;) {
    const std::uint32_t done = s.req.done.load();
    if (static_cast<std::int32_t>(done - target) >= 0) return true;
    if (!s.live.load()) return true;
    if (ticks::now_ns() >= end) return false;
    ticks::wait(s.req.done, done, end);
  }
}

// A frame asked for, at once (`urgent`) or at the display's next frame. A
// thread that is awake takes a request for the next frame when that frame
// comes, unwoken: it looks whether one is there after it says it sleeps,
// and the request is made before this looks whether it sleeps.
bool ask_frame(std::atomic<bool>& request, bool urgent) {
  State& s = state();
  if (!s.live.load()) return true;
  request.store(true);
  const std::uint32_t asked = s.req.started.load();
  if (urgent || s.asleep.load()) wake(s, urgent);
  return answered(s, asked);
}

// Whether the picture on the display is the page's for certain: the thread
// sleeps with the page write-protected and no store faulted, and nothing
// is asked of it.
bool picture_is_the_page(const State& s) {
  return s.asleep.load() && s.watched.load() && watch::armed() && !s.req.page.load() &&
         !s.req.palette.load() && !s.req.flush.load();
}

}  // namespace

bool start(display::Scanout& out, const Source& source, std::uint32_t first_row, bool paused) {
  State& s = state();
  stop(Last::drop);
  Job& j = s.job;
  try {
    j.pass.reset(source.width, source.height, source.bytes_per_pixel, out.format(), out.width(),
                 out.height(), out.frames());
  } catch (const std::bad_alloc&) {
    j.pass.release();
    errno = ENOMEM;
    return false;
  }
  Palette colours;
  while (!take_registers(s.registers, colours)) {
  }
  j.pass.set_palette(colours);
  j.out = &out;
  j.src = source;
  j.first_row = first_row;
  for (std::atomic<bool>* f :
       {&s.req.page, &s.req.palette, &s.req.flush, &s.req.paced, &s.req.quit, &s.req.urgent})
    f->store(false);
  s.req.done.store(s.req.started.load());
  s.halted.store(paused ? Halt::paused : presenting);
  s.again.store(false);
  s.looks.store(0);
  s.frames.store(0);
  s.vblank.store(false);
  const std::size_t bytes =
      std::size_t{source.width} * source.bytes_per_pixel * source.height * source.pages;
  watch::track(source.pixels, bytes, woken_by_store);
  detail::screen_changes.asleep.store(0);
  if (!signals::start_thread(s.thread, run, &s, "fbrt-present")) {
    watch::untrack();
    j.pass.release();
    return false;
  }
  s.live.store(true);
  return true;
}

bool running() { return state().live.load(); }

void stop(Last last) {
  State& s = state();
  if (!s.live.load()) return;
  if (last == Last::present) flush();
  s.req.quit.store(true);
  wake(s, true);
  pthread_join(s.thread, nullptr);
  s.live.store(false);
  watch::untrack();
  s.job.pass.release();
  s.job.out = nullptr;
}

void show_from_row(std::uint32_t first_row) {
  State& s = state();
  if (!s.live.load()) return;
  s.req.first_row.store(first_row);
  s.req.page.store(true);
  wake(s, true);
}

void set_registers(std::uint32_t first, std::uint32_t count, const std::uint16_t* red,
                   const std::uint16_t* green, const std::uint16_t* blue) {
  State& s = state();
  Registers& r = s.registers;
  const std::uint32_t from = std::min<std::uint32_t>(first, 256);
  const std::uint32_t n = std::min<std::uint32_t>(count, 256 - from);
  begin_change(r);
  for (std::uint32_t i = 0; i < n; ++i) {
    r.red[from + i].store(red[i], std::memory_order_relaxed);
    r.green[from + i].store(green[i], std::memory_order_relaxed);
    r.blue[from + i].store(blue[i], std::memory_order_relaxed);
  }
  end_change(r);
  s.req.palette.store(true);
  if (s.live.load()) wake(s, true);
}

void reset_registers() {
  Registers& r = state().registers;
  begin_change(r);
  for (int i = 0; i < 256; ++i) {
    r.red[i].store(0, std::memory_order_relaxed);
    r.green[i].store(0, std::memory_order_relaxed);
    r.blue[i].store(0, std::memory_order_relaxed);
  }
  end_change(r);
}

bool flush() { return ask_frame(state().req.flush, true); }

bool wait_frame() {
  State& s = state();
  // Nothing can differ from what the display shows: the wait is for the
  // stand-in's next frame alone, which needs no frame of the presenter's. A
  // display's own vertical blank is the presenter's to wait for (a DRM
  // card's page flip may still be pending).
  if (s.live.load() && !s.vblank.load() && picture_is_the_page(s)) {
    ticks::sleep_to_next_tick();
    return true;
  }
  return ask_frame(s.req.paced, false);
}

void wake() {
  State& s = state();
  if (s.live.load()) wake(s, true);
}

void set_full_compare(int milliseconds) {
  full_compare_ms.store(milliseconds);
  // A sleeping thread counts the time to its next comparison anew.
  wake();
}

void set_write_watch(bool on) {
  write_watch.store(on);
  wake();
}

Activity activity() {
  const State& s = state();
  return {s.looks.load(), s.frames.load(), s.asleep.load(), s.watched.load() && watch::armed()};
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
  const std::int64_t t0 = ticks::now_ns();
  while (s.busy.load())
    if (ticks::now_ns() - t0 > kHaltWaitNs) return false;
  return true;
}

void resume() {
  State& s = state();
  int expected = paused;
  if (s.halted.compare_exchange_strong(expected, presenting)) {
    s.again.store(true);
    if (s.live.load()) wake(s, true);
  }
}

}  // namespace fbrt::present
