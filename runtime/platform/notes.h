// The library's own notes to the user: one line each on standard error,
// starting "fbrt: ", each written with one request so that it stays whole
// beside another process's output. Every line the library writes there goes
// through here. Texts that belong to the application's screen (the messages
// of a mode switch, the run-time error report) go to the terminal instead,
// through the devices.
#pragma once

#include "platform/signal_line.h"

namespace fbrt::notes {

// Formats as printf does, adds "fbrt: " in front and the line's end, and
// writes the line out at once. Not for signal handlers.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

// The same for the places where only async-signal-safe calls may run (a
// fatal signal's handler, and the virtual framebuffer's requests, which a
// handler makes): the text put together with SignalLine, the prefix and the
// line's end added here. Async-signal-safe.
void say(const SignalLine& text);

}  // namespace fbrt::notes
