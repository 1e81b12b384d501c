// The virtual terminal around a presented picture: in graphics mode
// (KD_GRAPHICS) the kernel's console draws neither its text nor its cursor
// into the display, and with VT_PROCESS switching to another console asks
// this process first, so that it can give the display up and take it back.
// The terminal is the first of descriptors 0 and 1 that is a virtual
// terminal; without one (a pseudo-terminal, a pipe) nothing here does
// anything.
#pragma once

namespace fbrt::vt {

// Run in the signal handler when the user switches away from this console
// (before the switch is allowed) and back to it (after).
struct Switching {
  void (*release)() = nullptr;
  void (*acquire)() = nullptr;
};

// Graphics mode and switching by this process. The handlers for the two
// switching signals (SIGUSR1 away, SIGUSR2 back) are installed over any
// others until text(). A switching signal that is no switch the kernel asks
// for (a stray `kill -USR1`) changes nothing. False when there is no
// virtual terminal.
bool graphics(const Switching& switching);

// Text mode, and switching and the two signals as they were. Async-signal-
// safe: the stop and fatal-signal paths call it.
void text();

// Whether this console is the one shown (true when there is none to ask).
bool foreground();

}  // namespace fbrt::vt
