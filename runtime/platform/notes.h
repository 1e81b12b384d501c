// The library's own notes to the user: one line each on standard error,
// starting "fbrt: ". Texts that belong to the application's screen (the
// messages of a mode switch, the run-time error report) go to the terminal
// instead, through the devices. Not for signal handlers, which write their
// line with SignalLine.
#pragma once

namespace fbrt::notes {

// Formats as printf does, adds "fbrt: " in front and the line's end, and
// writes the line out at once.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

}  // namespace fbrt::notes
