// Signal handling: the one place that installs handlers and ends the process
// by a signal.
#pragma once

namespace fbrt::signals {

// A handler for the signals that end the process. `fault_address` is the
// address a SIGSEGV or SIGBUS raised by the hardware was about, else null.
// When it returns, the process ends by the signal (die_by).
using FatalHandler = void (*)(int sig, const void* fault_address);

// Installs `handler` for SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT, with every other signal blocked while it runs;
// the disposition goes back to the default as it is entered.
void install_fatal(FatalHandler handler);

// Ends the process by `sig` with the signal's default action, whatever its
// disposition is now, so that the exit status tells what happened.
[[noreturn]] void die_by(int sig);

// SIGCHLD: collect every finished child, resuming interrupted calls.
void collect_children();

}  // namespace fbrt::signals
