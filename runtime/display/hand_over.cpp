#include "display/hand_over.h"

#include "display/presenter.h"
#include "display/state.h"
#include "display/vt.h"

namespace fbrt::display {

namespace {

// What the presenter does as the display is given up: shows what was drawn
// first, stops, pauses until the display comes back, or stops writing for
// good (from a signal handler, where it cannot be joined).
enum class Presenter : std::uint8_t { keep, finish, drop, pause, end };

// Whether the device's geometry goes back to what start-up found.
enum class BootGeometry : std::uint8_t { keep, if_changed, always };

struct GiveUp {
  Way way;
  Presenter presenter;
  bool frames;   // the display back from the library's frames (a DRM CRTC as found)
  bool console;  // the console in text mode again
  BootGeometry geometry;
  bool close;  // the device's frames closed (not from a signal handler)
};

// clang-format off
constexpr GiveUp kGiveUp[] = {
    // way               presenter            frames console geometry              close
    {Way::mode_switch,   Presenter::drop,     false, false,  BootGeometry::keep,       false},
    {Way::to_console,    Presenter::finish,   true,  true,   BootGeometry::if_changed, true},
    {Way::away,          Presenter::pause,    true,  false,  BootGeometry::keep,       false},
    {Way::stop,          Presenter::pause,    true,  true,   BootGeometry::keep,       false},
    {Way::fatal,         Presenter::end,      true,  true,   BootGeometry::always,     false},
    {Way::exit,          Presenter::drop,     true,  true,   BootGeometry::if_changed, false},
};
// clang-format on

void released() { give_up(Way::away); }
void acquired() { take_back(Way::back); }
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
      if (!present::halt(true) && out) out->detach();
      return;
  }
}

}  // namespace

void give_up(Way way) {
  State& s = state();
  const GiveUp* row = nullptr;
  for (const GiveUp& g : kGiveUp)
    if (g.way == way) row = &g;
  if (!row) return;
  Output* out = s.out.load();
  const bool shown = s.shown.load();
  hand_presenter(row->presenter, out);
  if (shown && row->frames && out) out->give_back();
  if (row->console && out) out->say_picture(false);
  if (shown && row->console) {
    s.shown.store(false);
    vt::text();
    if (way == Way::stop) s.stopped = 1;
  }
  if (out && row->geometry != BootGeometry::keep)
    out->restore_boot(row->geometry == BootGeometry::if_changed);
  if (out && row->close) out->close_frames();
}

void take_back(Way way) {
  State& s = state();
  Output* out = s.out.load();
  if (way == Way::resume) {
    if (!s.stopped) return;
    s.stopped = 0;
    s.shown.store(true);
    vt::graphics(kSwitching);
    // On another console the picture waits for the switch back.
    if (!vt::foreground()) return;
  } else if (way != Way::back) {
    return;
  }
  if (out) {
    out->take();
    out->say_picture(true);
  }
  present::resume();
}

void take_console() {
  State& s = state();
  if (s.shown.load()) return;
  vt::graphics(kSwitching);
  s.shown.store(true);
}

}  // namespace fbrt::display
