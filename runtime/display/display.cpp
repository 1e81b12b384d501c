// The mode switch on the display, the emulated screen, and the display's
// share of page flips, palettes, the retrace wait and blanking.
#include "display/display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/window.h"
#include "display/damage.h"
#include "display/hand_over.h"
#include "display/presenter.h"
#include "display/state.h"
#include "display/vt.h"
#include "platform/checked_size.h"
#include "platform/mappings.h"
#include "platform/signals.h"
#include "platform/ticks.h"

namespace fbrt::display {

namespace {

// An emulated screen larger than this is not made: its memory, the
// presenter's copy of a page and every comparison of it grow with it.
constexpr std::uint64_t kEmulatedLimit = std::uint64_t{128} << 20;

alignas(State) unsigned char state_bytes[sizeof(State)];

void say_not_shown(const char* why) {
  Messages& m = state().said;
  if (m.display_problem[0] != 0) return;
  std::snprintf(m.display_problem, sizeof m.display_problem,
                "The screen modes the framebuffer %.255s could not set were not shown: %.200s.\n",
                fbdev::selected().path, why);
}

// The presenter's memory could not be had: what it needed, and the limit
// that stood in the way.
void say_no_memory(const Emulated& e) {
  char why[256];
  const unsigned long long kib = std::uint64_t{e.width} * e.height * e.bytes_per_pixel >> 10;
  const std::uint64_t limit = mappings::data_limit();
  if (limit != 0)
    std::snprintf(why, sizeof why,
                  "the presenter needs a copy of the shown page, %llu KiB, and more (%s), and "
                  "`ulimit -d` limits the process's data to %llu KiB",
                  kib, std::strerror(ENOMEM), static_cast<unsigned long long>(limit >> 10));
  else
    std::snprintf(why, sizeof why, "the presenter needs a copy of the shown page, %llu KiB (%s)",
                  kib, std::strerror(ENOMEM));
  say_not_shown(why);
}

// Starts the presenter on the emulated screen, the console in graphics
// mode; false (the reason said) when it cannot be shown.
bool present_screen(Scanout& out, const Emulated& e) {
  char why[200] = {};
  if (!out.open_frames(why, sizeof why)) {
    char said[sizeof why + 8];
    std::snprintf(said, sizeof said, "it %s", why);
    say_not_shown(said);
    return false;
  }
  if (!damage::track(e.fb, e.width * e.bytes_per_pixel, e.height * e.pages)) {
    say_no_memory(e);
    return false;
  }
  // The picture goes onto the device at the geometry it ran at start-up.
  const bool here = hand_over(Way::show);
  const present::Source source{ptr<std::uint8_t>(e.fb), e.width, e.height, e.bytes_per_pixel,
                               e.pages};
  if (present::start(out, source, 0, !here)) return true;
  if (errno == ENOMEM) {
    say_no_memory(e);
  } else {
    char said[160];
    std::snprintf(said, sizeof said, "the presenter could not be started (%s)",
                  std::strerror(errno));
    say_not_shown(said);
  }
  give_up(Way::to_console);
  return false;
}

// The application's screen as memory of its own: `pages` pages of width x
// height at `bytes_per_pixel`, presented with Show::picture. Returns the
// screen (fb 0 when its memory cannot be had).
Mapped emulate(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
               std::uint32_t pages, Show show) {
  State& s = state();
  // Back to the console, the last picture shown first; or on to the next.
  give_up(show == Show::console ? Way::to_console : Way::mode_switch);
  damage::untrack();
  s.screen = Emulated{};
  // Sizes come from the application: the product is checked before it can
  // wrap, as a driver checks a request against its memory.
  const std::uint64_t row = std::uint64_t{width} * bytes_per_pixel;
  const std::uint64_t rows = std::uint64_t{height} * pages;
  const bool fits = width != 0 && height != 0 && row <= kEmulatedLimit && rows <= kEmulatedLimit &&
                    row * rows <= kEmulatedLimit;
  const Addr fb = fits ? window::map_anonymous(static_cast<std::size_t>(row * rows)) : 0;
  if (fb == 0) {
    give_up(Way::to_console);
    return {};
  }
  s.screen = Emulated{
      true, fb, static_cast<std::size_t>(row * rows), width, height, bytes_per_pixel, pages};
  Scanout* out = s.out.load()->scanout;
  if (show == Show::console || !present_screen(*out, s.screen)) give_up(Way::to_console);
  return {fb, s.screen.bytes, static_cast<std::uint32_t>(row), true};
}

// Before the display changes: the picture of a graphics mode is kept when
// the console takes the display back, and the kept one forgotten when a
// graphics mode comes again.
void before_change(Show next) {
  State& s = state();
  Output* device = s.out.load();
  Watched* out = device ? device->watched : nullptr;
  if (!out) return;
  LastPicture& last = s.last;
  if (next == Show::picture) {
    if (!last.graphics_shown) out->forget_last_picture();
    last.graphics_shown = true;
    return;
  }
  if (!last.graphics_shown) return;
  last.graphics_shown = false;
  // An emulated screen is on the device as the presenter showed it last.
  if (s.screen.active && s.shown.load()) present::flush();
  // Reading and writing the picture takes memory, which may not be there.
  try {
    std::string error;
    last.kept = out->keep_last_picture(error) ? LastPicture::Kept::kept : LastPicture::Kept::failed;
    std::snprintf(last.failure, sizeof last.failure, "%s", error.c_str());
  } catch (const std::bad_alloc&) {
    last.kept = LastPicture::Kept::failed;
    std::snprintf(last.failure, sizeof last.failure, "%s", std::strerror(ENOMEM));
  }
}

// The device's own memory takes the screen's place: an emulated screen goes,
// its last picture presented, and the console has the display back.
void leave_emulated() {
  give_up(Way::mode_switch);
  give_up(Way::to_console);
  damage::untrack();
  state().screen = Emulated{};
}

// The mode on the device itself where it grants it exactly; else an
// emulated screen where the device can show one; else whatever the device
// makes of the request.
ModeSet switch_mode(Output& out, std::uint32_t width, std::uint32_t height,
                    std::uint32_t bytes_per_pixel, Show show) {
  const int fd = out.handle();
  const std::uint32_t bits = 8 * bytes_per_pixel;
  Direct* direct = out.direct;
  if (direct && direct->grants(width, height, bits, 2)) {
    leave_emulated();
    if (direct->set_exact(width, height, bits, 2)) {
      DirectMode mode;
      direct->map_mode(window::map_shared, mode);
      return {mode.screen, fd, false, mode.fix_failed};
    }
  }
  if (out.scanout) return {emulate(width, height, bytes_per_pixel, 2, show), fd};
  leave_emulated();
  if (!direct) return {{}, fd, true, true};
  DirectMode mode;
  direct->set_anyway(mode);
  direct->map_mode(window::map_shared, mode);
  return {mode.screen, fd, mode.set_failed, mode.fix_failed};
}

}  // namespace

State& state() {
  static State& s = *new (state_bytes) State;
  return s;
}

Mapped start_emulated(std::uint32_t width, std::uint32_t height) {
  return emulate(width, height, 4, 1, Show::console);
}

ModeSet set_mode(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                 Show show) {
  signals::SwitchesHeld held;
  State& s = state();
  s.said.mode_set = true;
  before_change(show);
  Output* out = s.out.load();
  if (!out) {
    // No device at all: the requests fail as on a closed handle.
    give_up(Way::mode_switch);
    return {{}, -1, true, true};
  }
  const ModeSet set = switch_mode(*out, width, height, bytes_per_pixel, show);
  if (out->watched) out->watched->say_picture(show == Show::picture);
  return set;
}

namespace {

// The device's own request of the direct path; a device without one
// refuses it as a driver without the request does.
Direct* direct_or_refuse(int err) {
  Output* out = state().out.load();
  if (out && out->direct) return out->direct;
  errno = out ? EINVAL : err;
  return nullptr;
}

}  // namespace

int show_page(int fd, const PanRecord& record) {
  State& s = state();
  if (!s.screen.active) {
    Direct* d = direct_or_refuse(EBADF);
    return d ? d->pan(fd, record) : -1;
  }
  const std::uint64_t first_row = record.yoffset;
  if (first_row + s.screen.height > std::uint64_t{s.screen.height} * s.screen.pages) {
    errno = EINVAL;
    return -1;
  }
  present::show_from_row(record.yoffset);
  return 0;
}

// Before the first mode switch the record names no handle for palette
// requests (-1), which then fail as the device would fail them.
int set_colours(int fd, const fb_cmap& cmap) {
  State& s = state();
  if (s.screen.active && fd != -1) {
    present::set_registers(cmap.start, cmap.len, cmap.red, cmap.green, cmap.blue);
    return 0;
  }
  if (fd == -1) {
    errno = EBADF;
    return -1;
  }
  Direct* d = direct_or_refuse(EBADF);
  return d ? d->put_cmap(fd, cmap) : -1;
}

int wait_retrace(int fd) {
  State& s = state();
  if (s.screen.active) {
    // The presenter's next frame; where none runs (a screen nobody shows,
    // as a DRM card's start-up screen) a stand-in's.
    if (present::running()) return present::wait_frame() ? 0 : -1;
    ticks::sleep_to_next_tick();
    return 0;
  }
  Direct* d = direct_or_refuse(EBADF);
  const int r = d ? d->wait_vsync(fd) : -1;
  // A device without a vertical blank to wait for still keeps a display's
  // pace; what it answered stays the program's.
  if (r != 0) {
    const int err = errno;
    ticks::sleep_to_next_tick();
    errno = err;
  }
  return r;
}

int blank(int fd, int how) {
  Output* out = state().out.load();
  if (!out) {
    errno = EBADF;
    return -1;
  }
  return out->blank(fd, how);
}

void leave(Way way) {
  before_change(Show::console);
  give_up(way);
}

bool mode_was_set() { return state().said.mode_set; }

bool screen_emulated() { return state().screen.active; }
bool picture_shown() { return state().shown.load(); }

void close() {
  signals::SwitchesHeld held;
  State& s = state();
  present::stop(present::Last::drop);
  if (s.shown.load()) give_up(Way::to_console);
  damage::untrack();
  delete s.out.exchange(nullptr);
  s.screen = Emulated{};
  s.shown.store(false);
  s.stopped = 0;
  s.said = Messages{};
  s.last = LastPicture{};
  present::reset_registers();
  window::unmap_shared();
}

}  // namespace fbrt::display
