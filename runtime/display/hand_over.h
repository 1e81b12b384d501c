// Every way the display is given up and taken back, in one table
// (hand_over.cpp): which of the presenter, the device's frames, the
// console's graphics mode and the device's start-up geometry each one hands
// over, in one fixed order each way.
#pragma once

#include <cstdint>

namespace fbrt::display {

enum class Way : std::uint8_t {
  show,         // an emulated screen's picture goes onto the display
  mode_switch,  // another screen replaces the emulated one
  to_console,   // mode 3 and shutdown: the console's text at its own geometry
  away,         // the user switches to another console (a signal handler)
  back,         // ... and back to this one (a signal handler)
  stop,         // the process stops (a signal handler)
  resume,       // ... and continues (a signal handler)
  fatal,        // a signal that ends the process (a signal handler)
  exit,         // the program called exit() with the display taken
};

// Hands the display over the way `way` says. The ways marked for signal
// handlers are async-signal-safe. Returns whether the display's frames are
// the library's afterwards (for Way::show: the picture can be presented
// now; otherwise it waits for this console to be shown).
bool hand_over(Way way);

// The same, named for the direction: give_up for the ways that give the
// display up, take_back for back and resume.
inline void give_up(Way way) { hand_over(way); }
inline void take_back(Way way) { hand_over(way); }

}  // namespace fbrt::display
