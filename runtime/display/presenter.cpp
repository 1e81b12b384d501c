#include "display/presenter.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "display/scan.h"

namespace fbrt::present {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16'667);  // 60 a second at most
// After this many frames in a row with nothing new the picture is looked at
// only every kStillEvery frames, until something changes: each wake-up
// costs as much as a scan of a page, and a clock's face is still for most
// of every second. A page flip, a palette change or a wait for the next
// presentation still wakes the thread at once.
constexpr unsigned kStillAfter = 3;
constexpr unsigned kStillEvery = 4;
// A vertical blank that comes sooner than this, or later, is not a display's
// retrace (a driver without one returns at once or times out).
constexpr auto kVblankMin = std::chrono::milliseconds(4);
constexpr auto kVblankMax = std::chrono::milliseconds(45);
constexpr long kHaltWaitNs = 100'000'000;

enum Halt : int { presenting = 0, paused = 1, ended = 2 };

// What the application asks for, handed over under the lock.
struct Requests {
  std::uint32_t first_row = 0;
  bool page = false;
  Palette palette;
  bool palette_changed = false;
  bool compare_all = false;
  bool quit = false;
  std::uint64_t started = 0;
  std::uint64_t done = 0;
};

struct State {
  std::mutex mu;
  std::condition_variable presented;
  Requests req;

  // Shared with signal handlers: lock-free atomics only.
  std::atomic<int> halted{presenting};
  std::atomic<bool> busy{false};
  std::atomic<bool> again{false};
  std::atomic<bool> live{false};
  // Counts the requests; the thread sleeps on it as a futex, which a
  // request (also from a signal handler) wakes.
  std::atomic<std::uint32_t> wake_word{0};

  // The thread's own.
  pthread_t thread{};
  display::Output* out = nullptr;
  Source src;
  const std::uint8_t* view = nullptr;
  std::size_t view_bytes = 0;
  std::optional<Converter> conv;
  Scanner scanner;
  std::vector<std::uint8_t> before;  // rows written into the other frame last time
  std::uint32_t first_row = 0;
  unsigned clear_frames = 0;
};

// Never destroyed: a signal handler may look at it at any moment, also
// while the process exits.
State& state() {
  static State& s = *new State;
  return s;
}

void wake(State& s) {
  s.wake_word.fetch_add(1);
  syscall(SYS_futex, &s.wake_word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool woken(const State& s, std::uint32_t seen) { return s.wake_word.load() != seen; }

// Sleeps for `d` unless a request came after `seen` was read, or comes.
void sleep_for(State& s, std::uint32_t seen, std::chrono::nanoseconds d) {
  const timespec t{static_cast<time_t>(d.count() / 1'000'000'000),
                   static_cast<long>(d.count() % 1'000'000'000)};
  syscall(SYS_futex, &s.wake_word, FUTEX_WAIT_PRIVATE, seen, &t, nullptr, 0);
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

enum class Frame { shown, nothing, halted };

// One frame: the rows that differ from the last presented copy (all of
// them when `everything`), converted from that copy into the display.
Frame present_frame(State& s, bool everything, bool compare_all) {
  const Converter& c = *s.conv;
  const std::uint8_t* page = s.view + std::size_t{s.first_row} * c.source_row_bytes();
  std::vector<std::uint8_t>& changed = s.scanner.changed();
  if (everything)
    s.scanner.take_all(page);
  else
    s.scanner.scan(page, compare_all ? Scanner::Scope::all : Scanner::Scope::sample);
  const bool two = s.out->frames() == 2;
  const bool old = two && std::find(s.before.begin(), s.before.end(), 1) != s.before.end();
  if (!s.scanner.any() && !old && s.clear_frames == 0) return Frame::nothing;

  std::uint8_t* frame = s.out->frame();
  const std::uint32_t line = s.out->line_bytes();
  const bool cleared = s.clear_frames > 0;
  if (cleared) {
    std::memset(frame, 0, std::size_t{line} * s.out->height());
    --s.clear_frames;
  }
  const Converter::Written w = c.write(s.scanner.copy(), changed.data(),
                                       two ? s.before.data() : nullptr, frame, line, s.halted);
  if (!w.complete) return Frame::halted;
  if (cleared)
    s.out->show(0, s.out->height());
  else
    s.out->show(w.top, w.bottom);
  if (two) s.before.assign(changed.begin(), changed.end());
  return Frame::shown;
}

// Waits for the moment of the next frame: the display's vertical blank
// where it has one, else the next sixtieth of a second; a request (page,
// palette, a wait for the next presentation) cuts the timed wait short.
void wait_for_frame(State& s, std::uint32_t seen, bool vblank, unsigned frames) {
  if (s.halted.load() != presenting) {
    sleep_for(s, seen, std::chrono::milliseconds(200));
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

void* run(void*) {
  State& s = state();
  bool everything = true, vblank = false;
  unsigned still = 0;  // frames in a row with nothing to show
  s.clear_frames = s.out->frames();
  std::uint32_t seen = s.wake_word.load();
  for (std::uint64_t n = 0;; ++n) {
    // The first frame goes out at once; the display's rate is found after it.
    if (n == 1) vblank = real_vblank(s);
    if (n > 0) wait_for_frame(s, seen, vblank, still >= kStillAfter ? kStillEvery : 1);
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
      if (palette) colours = s.req.palette;
      s.req.page = s.req.palette_changed = s.req.compare_all = false;
      generation = ++s.req.started;
    }
    if (palette) s.conv->set_palette(colours);
    // After the display was given up (another console, a stop) it may hold
    // anything: all of it again, the black around the picture too.
    if (s.again.exchange(false)) {
      everything = true;
      s.clear_frames = s.out->frames();
    }
    // A page flip needs only the rows where the pages differ, found by
    // comparing all of them with what is shown; a new palette changes every
    // row of a palette picture and none of any other.
    everything = everything || (palette && s.src.bytes_per_pixel == 1);
    compare_all = compare_all || page;

    s.out->settle();
    // Paired with halt(): either halt sees busy, or this sees the halt.
    s.busy.store(true);
    if (s.halted.load() == presenting) {
      const Frame f = present_frame(s, everything, compare_all);
      if (f == Frame::halted)
        s.again.store(true);
      else
        everything = false;
      still = f == Frame::nothing ? still + 1 : 0;
    }
    s.busy.store(false);

    {
      std::lock_guard<std::mutex> lock(s.mu);
      s.req.done = generation;
    }
    s.presented.notify_all();
  }
  return nullptr;
}

bool map_source(State& s, const Source& src) {
  s.view_bytes = std::size_t{src.width} * src.height * src.bytes_per_pixel * src.pages;
  void* v = mmap(nullptr, s.view_bytes, PROT_READ, MAP_SHARED, src.memfd, 0);
  if (v == MAP_FAILED) return false;
  s.view = static_cast<const std::uint8_t*>(v);
  return true;
}

void unmap_source(State& s) {
  if (s.view) munmap(const_cast<std::uint8_t*>(s.view), s.view_bytes);
  s.view = nullptr;
}

}  // namespace

bool start(display::Output& out, const Source& source, std::uint32_t first_row,
           const Palette& palette, bool paused) {
  State& s = state();
  stop(Last::drop);
  if (!map_source(s, source)) return false;
  s.out = &out;
  s.src = source;
  s.conv.emplace(source.width, source.height, source.bytes_per_pixel, out.format(), out.width(),
                 out.height());
  s.conv->set_palette(palette);
  s.scanner.reset(source.width * source.bytes_per_pixel, source.height);
  s.before.assign(source.height, 0);
  s.first_row = first_row;
  s.req = Requests{};
  s.req.first_row = first_row;
  s.req.palette = palette;
  s.halted.store(paused ? Halt::paused : presenting);
  s.again.store(false);

  // The thread takes no signal sent to the process: they all go to the
  // application's thread, whose handlers know what to do. A fault of its
  // own is the exception: the kernel delivers it to the faulting thread
  // only, and a blocked one ends the process at once, with no handler to
  // give the console back or to say what happened.
  sigset_t all, old;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigdelset(&all, sig);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const bool ok = pthread_create(&s.thread, nullptr, run, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!ok) {
    unmap_source(s);
    return false;
  }
  pthread_setname_np(s.thread, "fbrt-present");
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
  unmap_source(s);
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

void set_palette(const Palette& palette, std::uint32_t first, std::uint32_t count) {
  State& s = state();
  if (!s.live.load()) return;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    const std::size_t n = std::min<std::uint32_t>(count, 256 - std::min<std::uint32_t>(first, 256));
    std::memcpy(s.req.palette.red + first, palette.red + first, n * 2);
    std::memcpy(s.req.palette.green + first, palette.green + first, n * 2);
    std::memcpy(s.req.palette.blue + first, palette.blue + first, n * 2);
    s.req.palette_changed = true;
  }
  wake(s);
}

bool wait_next() {
  State& s = state();
  if (!s.live.load()) return true;
  std::unique_lock<std::mutex> lock(s.mu);
  s.req.compare_all = true;
  const std::uint64_t target = s.req.started + 1;
  wake(s);
  return s.presented.wait_for(lock, std::chrono::seconds(1), [&] { return s.req.done >= target; });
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
