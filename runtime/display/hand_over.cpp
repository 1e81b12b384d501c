#include "display/hand_over.h"

#include "display/presenter.h"
#include "display/state.h"
#include "display/vt.h"

namespace fbrt::display {

namespace {

// What the presenter does: shows what was drawn first and stops, stops,
// pauses until the display comes back, stops writing for good (from a
// signal handler, where it cannot be joined), or goes on after a pause.
enum class Presenter : std::uint8_t { keep, finish, drop, pause, end, resume };

// The device's frames: given back as they were found (a DRM CRTC), or
// taken for the library's picture.
enum class Frames : std::uint8_t { keep, give_back, take };

// The console: text mode again, or graphics mode, where the kernel draws
// nothing into the picture.
enum class Console : std::uint8_t { keep, text, graphics };

// Whether the device's geometry goes back to what start-up found.
enum class BootGeometry : std::uint8_t { keep, if_changed, always };

// A way that takes the display back only after a stop gave it up.
enum class Only : std::uint8_t { always, after_stop };

struct Step {
  Way way;
  Only only;
  Presenter presenter;
  Frames frames;
  Console console;
  // Whether the processes watching the device are told whose the display
  // is now. A dying process writes nothing more into a virtual
  // framebuffer's file: it may have been cut under it.
  bool tell;
  BootGeometry geometry;
  bool close;  // the device's frames closed (not from a signal handler)
};

// clang-format off
constexpr Step kSteps[] = {
    // way              only               presenter            frames             console             tell   geometry                  close
    {Way::show,         Only::always,      Presenter::keep,     Frames::take,      Console::graphics,  true,  BootGeometry::if_changed, false},
    {Way::mode_switch,  Only::always,      Presenter::drop,     Frames::keep,      Console::keep,      false, BootGeometry::keep,       false},
    {Way::to_console,   Only::always,      Presenter::finish,   Frames::give_back, Console::text,      true,  BootGeometry::if_changed, true},
    {Way::away,         Only::always,      Presenter::pause,    Frames::give_back, Console::keep,      false, BootGeometry::keep,       false},
    {Way::back,         Only::always,      Presenter::resume,   Frames::take,      Console::keep,      false, BootGeometry::keep,       false},
    {Way::stop,         Only::always,      Presenter::pause,    Frames::give_back, Console::text,      true,  BootGeometry::keep,       false},
    {Way::resume,       Only::after_stop,  Presenter::resume,   Frames::take,      Console::graphics,  true,  BootGeometry::keep,       false},
    {Way::fatal,        Only::always,      Presenter::end,      Frames::give_back, Console::text,      false, BootGeometry::always,     false},
    {Way::exit,         Only::always,      Presenter::drop,     Frames::give_back, Console::text,      true,  BootGeometry::if_changed, false},
};
// clang-format on

void released() { hand_over(Way::away); }
void acquired() { hand_over(Way::back); }
const vt::Switching kSwitching{released, acquired};

void hand_presenter(Presenter p, Output* out) {
  switch (p) {
    case Presenter::keep:
      return;
    case Presenter::finish:
      return present::stop(present::Last::present);
    case Presenter::drop:
      return present::stop(present::Last::drop);
    case Presenter::pause:
      present::halt(false);
      return;
    case Presenter::end:
      // A presenter that does not get out of the display in time writes
      // into memory no display shows from now on.
      if (!present::halt(true) && out && out->scanout) out->scanout->detach();
      return;
    case Presenter::resume:
      present::resume();
      return;
  }
}

void restore(BootGeometry g, Output* out) {
  if (g != BootGeometry::keep && out && out->direct)
    out->direct->restore_boot(g == BootGeometry::if_changed);
}

// Giving up: the presenter out of the display first, then the device's
// frames back, the console's text, the device's own geometry.
bool give(const Step& row, State& s, Output* out) {
  const bool shown = s.shown.load();
  hand_presenter(row.presenter, out);
  if (shown && row.frames == Frames::give_back && out && out->scanout) out->scanout->give_back();
  if (row.console == Console::text) {
    if (row.tell && out && out->watched) out->watched->say_picture(false);
    if (shown) {
      s.shown.store(false);
      vt::text();
      if (row.way == Way::stop) s.stopped = 1;
    }
  }
  restore(row.geometry, out);
  if (row.close && out && out->scanout) out->scanout->close_frames();
  return false;
}

// Taking back, in the opposite order: the device's own geometry, the
// console's graphics mode, then, when this console is the one shown, the
// device's frames and the presenter.
bool take(const Step& row, State& s, Output* out) {
  if (row.only == Only::after_stop) {
    if (!s.stopped) return false;
    s.stopped = 0;
  }
  restore(row.geometry, out);
  if (row.console == Console::graphics) {
    if (!s.shown.load()) {
      vt::graphics(kSwitching);
      s.shown.store(true);
    }
    if (row.tell && out && out->watched) out->watched->say_picture(true);
    // On another console the picture waits for the switch back.
    if (!vt::foreground()) return false;
  }
  const bool taken = out && out->scanout && out->scanout->take();
  hand_presenter(row.presenter, out);
  return taken;
}

}  // namespace

bool hand_over(Way way) {
  const Step* row = nullptr;
  for (const Step& step : kSteps)
    if (step.way == way) row = &step;
  if (!row) return false;
  State& s = state();
  Output* out = s.out.load();
  const bool taking = row->frames == Frames::take;
  return taking ? take(*row, s, out) : give(*row, s, out);
}

}  // namespace fbrt::display
