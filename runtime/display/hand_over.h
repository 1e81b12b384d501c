// Every way the display is given up and taken back, in one table
// (hand_over.cpp): which of the presenter, the device's frames, the
// console's graphics mode and the device's start-up geometry each one
// hands back, in one fixed order.
#pragma once

#include <cstdint>

namespace fbrt::display {

enum class Way : std::uint8_t {
  mode_switch,  // another screen replaces the emulated one
  to_console,   // mode 3 and shutdown: the console's text at its own geometry
  away,         // the user switches to another console (a signal handler)
  back,         // ... and back to this one (a signal handler)
  stop,         // the process stops (a signal handler)
  resume,       // ... and continues (a signal handler)
  fatal,        // a signal that ends the process (a signal handler)
  exit,         // the program called exit() with the display taken
};

// For the ways that give the display up, and those that take it back
// (back, resume). The ways marked for signal handlers are
// async-signal-safe.
void give_up(Way way);
void take_back(Way way);

}  // namespace fbrt::display
