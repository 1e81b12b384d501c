#include "display/display.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/dseg.h"
#include "core/host_state.h"
#include "core/signals.h"
#include "core/window.h"
#include "display/output.h"
#include "display/output_drm.h"
#include "display/presenter.h"
#include "display/vt.h"
#include "graphics/screen.h"

namespace fbrt {

namespace {

// An emulated screen larger than this is not made: its memory, the
// presenter's copy of a page and every scan of it grow with it.
constexpr std::uint64_t kEmulatedLimit = std::uint64_t{128} << 20;

struct Boot {
  bool kept = false;
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
};
Boot boot;

// The display presented on: made when a picture is first shown on an fbdev
// device, from start-up on a DRM device. Signal handlers read `out`.
std::atomic<display::Output*> out{nullptr};

void give_display();

// A program that ends through exit() while a picture is presented destroys
// this with the presenter still running: the presenter must be out of the
// display's memory before that memory is unmapped under it, and the console
// gets its display back as at shutdown.
struct OwnedOutput {
  std::unique_ptr<display::Output> output;
  ~OwnedOutput() {
    present::stop(present::Last::drop);
    give_display();
    out.store(nullptr);
  }
};
OwnedOutput owned;
bool on_drm = false;

struct Emulated {
  bool active = false;
  int memfd = -1;
  std::uint32_t height = 0;
  std::uint32_t pages = 0;
};
Emulated screen;

std::atomic<bool> shown{false};
volatile sig_atomic_t stopped = 0;
present::Palette registers;

// The signals whose handlers take and give the display: held back while
// the main thread does either itself.
class SwitchesHeld {
 public:
  SwitchesHeld() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : {SIGUSR1, SIGUSR2, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&s, sig);
    pthread_sigmask(SIG_BLOCK, &s, &old_);
  }
  ~SwitchesHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SwitchesHeld(const SwitchesHeld&) = delete;
  SwitchesHeld& operator=(const SwitchesHeld&) = delete;

 private:
  sigset_t old_{};
};

// Signal context: the user switches to another console, or back.
void released() {
  present::halt(false);
  if (display::Output* o = out.load()) o->give_back();
}

void acquired() {
  if (display::Output* o = out.load()) o->take();
  present::resume();
}

const vt::Switching kSwitching{released, acquired};

void take_display() {
  if (shown.load()) return;
  vt::graphics(kSwitching);
  shown.store(true);
}

void give_display() {
  if (!shown.load()) return;
  shown.store(false);
  if (display::Output* o = out.load()) o->give_back();
  vt::text();
}

// Signal context, the process about to stop: the console gets its display
// back for the shell, and the picture comes back on continuing.
void stopping() {
  if (!shown.load()) return;
  present::halt(false);
  if (display::Output* o = out.load()) o->give_back();
  vt::text();
  stopped = 1;
}

void continuing() {
  if (!stopped) return;
  stopped = 0;
  vt::graphics(kSwitching);
  // On another console the picture waits for the switch back.
  if (!vt::foreground()) return;
  if (display::Output* o = out.load()) o->take();
  present::resume();
}

bool same_geometry(const fb_var_screeninfo& a, const fb_var_screeninfo& b) {
  return a.xres == b.xres && a.yres == b.yres && a.xres_virtual == b.xres_virtual &&
         a.yres_virtual == b.yres_virtual && a.xoffset == b.xoffset && a.yoffset == b.yoffset &&
         a.bits_per_pixel == b.bits_per_pixel;
}

// Async-signal-safe: open, the device requests, close.
void put_back_boot_geometry(bool only_when_changed) {
  if (!boot.kept) return;
  const fbdev::Ops& ops = fbdev::ops();
  const int fd = fbdev::open_selected();
  if (fd < 0) return;
  fb_var_screeninfo now{};
  if (!only_when_changed || (ops.get_var(fd, now) == 0 && !same_geometry(now, boot.var))) {
    fb_var_screeninfo v = boot.var;
    v.activate = FB_ACTIVATE_NOW;
    ops.put_var(fd, v);
  }
  close(fd);
}

void fatal_cleanup() {
  // A presenter that does not get out of the display in time writes into
  // memory no display shows from now on.
  if (!present::halt(true))
    if (display::Output* o = out.load()) o->detach();
  if (shown.load()) {
    if (display::Output* o = out.load()) o->give_back();
    vt::text();
  }
  put_back_boot_geometry(false);
}

bool open_fbdev_output() {
  if (out.load()) return true;
  if (!boot.kept) return false;
  char why[160] = {};
  owned.output = display::fbdev_output(fbdev::selected(), boot.var, boot.fix, why, sizeof why);
  out.store(owned.output.get());
  if (!owned.output && host.display_problem[0] == 0)
    std::snprintf(host.display_problem, sizeof host.display_problem,
                  "The framebuffer %s %s; the screen modes it could not set were not shown.\n",
                  fbdev::selected().path, why);
  return owned.output != nullptr;
}

void close_fbdev_output() {
  if (on_drm) return;
  out.store(nullptr);
  owned.output.reset();
}

}  // namespace

void reset_display() {
  SwitchesHeld held;
  present::stop(present::Last::drop);
  give_display();
  out.store(nullptr);
  owned.output.reset();
  on_drm = false;
  boot = Boot{};
  if (screen.memfd >= 0) close(screen.memfd);
  screen = Emulated{};
  host.display_problem[0] = 0;
}

char* display_problem() { return host.display_problem; }

void keep_boot_geometry(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
  boot.kept = true;
  boot.var = var;
  boot.fix = fix;
}

bool can_emulate() { return on_drm || (boot.kept && display::presentable(boot.var, boot.fix)); }

bool screen_emulated() { return screen.active; }
bool picture_shown() { return shown.load(); }

Addr emulate_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                    std::uint32_t pages, Show show) {
  SwitchesHeld held;
  present::stop(present::Last::drop);
  const std::uint32_t bpp = bytes_per_pixel(depth);
  const std::uint64_t bytes = std::uint64_t{width} * height * pages * bpp;
  Addr fb = 0;
  int memfd = -1;
  if (width != 0 && height != 0 && bytes <= kEmulatedLimit) {
    memfd = memfd_create("fbrt-screen", MFD_CLOEXEC);
    if (memfd >= 0 && ftruncate(memfd, static_cast<off_t>(bytes)) == 0)
      fb = window::map_shared(memfd, static_cast<std::size_t>(bytes));
  }
  if (screen.memfd >= 0) close(screen.memfd);
  screen = Emulated{};
  if (fb == 0) {
    if (memfd >= 0) close(memfd);
    give_display();
    return 0;
  }
  screen = Emulated{true, memfd, height, pages};
  dseg.bytesPerLine = width * bpp;

  bool can_show = show == Show::picture;
  if (can_show && !on_drm) {
    // The picture goes onto the device at the geometry it ran at start-up.
    restore_boot_geometry();
    can_show = open_fbdev_output();
  }
  if (!can_show) {
    give_display();
    return fb;
  }
  take_display();
  const bool here = vt::foreground() && out.load()->take();
  const present::Source source{memfd, width, height, bpp, pages};
  if (!present::start(*out.load(), source, 0, registers, !here)) {
    give_display();
    if (host.display_problem[0] == 0)
      std::snprintf(
          host.display_problem, sizeof host.display_problem,
          "The screen modes the framebuffer %s could not set were not shown: the presenter "
          "could not be started (%s).\n",
          fbdev::selected().path, std::strerror(errno));
  }
  return fb;
}

void display_to_console() {
  SwitchesHeld held;
  present::stop(present::Last::present);
  give_display();
  close_fbdev_output();
  restore_boot_geometry();
}

void restore_boot_geometry() { put_back_boot_geometry(true); }

bool start_on_drm(const fbdev::Location& where, char* why, std::size_t why_bytes) {
  std::unique_ptr<display::Output> o = drm::open_output(where.path, why, why_bytes);
  if (!o) return false;
  on_drm = true;
  owned.output = std::move(o);
  out.store(owned.output.get());
  const std::uint32_t w = owned.output->width(), h = owned.output->height();
  dseg.fbfd = owned.output->handle();
  dseg.scrwidth = dseg.scrwidth0 = w;
  dseg.scrheight = dseg.scrheight0 = dseg.scrheight2 = h;
  dseg.scrdepth = dseg.scrdepth0 = 32;
  const Addr fb = emulate_screen(w, h, 32, 1, Show::console);
  place_screen(fb, fb == 0 ? 0 : std::size_t{w} * h * 4);
  return true;
}

std::int32_t show_emulated_page(std::uint32_t first_row) {
  if (std::uint64_t{first_row} + screen.height > std::uint64_t{screen.height} * screen.pages) {
    errno = EINVAL;
    return -1;
  }
  present::show_from_row(first_row);
  return 0;
}

std::int32_t wait_presented() { return present::wait_next() ? 0 : -1; }

void set_emulated_palette(std::uint32_t first, std::uint32_t count, const std::uint16_t* red,
                          const std::uint16_t* green, const std::uint16_t* blue) {
  for (std::uint32_t i = 0; i < count && first + i < 256; ++i) {
    registers.red[first + i] = red[i];
    registers.green[first + i] = green[i];
    registers.blue[first + i] = blue[i];
  }
  present::set_palette(registers, first, count);
}

std::int32_t blank_display(int how) {
  if (!on_drm) return fbdev::ops().blank(dseg.fbfd, how);
  display::Output* o = out.load();
  return o ? o->blank(how) : -1;
}

int display_handle() {
  display::Output* o = out.load();
  return on_drm && o ? o->handle() : -1;
}

void install_display_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  on_fatal_signal(fatal_cleanup);
  on_stop(stopping);
  on_continue(continuing);
}

}  // namespace fbrt
