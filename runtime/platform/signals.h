// Signal handling: the one place that installs handlers, switches to the
// alternate signal stack and ends the process by a signal.
#pragma once

namespace fbrt::signals {

// A handler for the signals that end the process. `fault_address` is the
// address a SIGSEGV or SIGBUS raised by the hardware was about, else null.
// When it returns, the process ends by the signal (die_by).
using FatalHandler = void (*)(int sig, const void* fault_address);

// Installs `handler` for every signal whose default action ends the process
// (all but SIGKILL, the stops, SIGCONT, SIGCHLD, SIGURG and SIGWINCH), the
// real-time signals included. It runs on an alternate signal stack, so a
// stack overflow still reaches it, with every other signal blocked; the
// disposition goes back to the default as it is entered.
void install_fatal(FatalHandler handler);

// Ends the process by `sig` with the signal's default action, whatever its
// disposition is now, so that the exit status tells what happened.
[[noreturn]] void die_by(int sig);

// SIGCHLD: collect every finished child, resuming interrupted calls.
void collect_children();

}  // namespace fbrt::signals
