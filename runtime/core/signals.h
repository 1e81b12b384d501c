// Signals: collecting finished children, and putting the console back when
// the process is killed or crashes.
#pragma once

namespace fbrt {

// Installs reapzombies for SIGCHLD, restarting interrupted calls.
void install_reaper();

// Installs the handlers for the signals that end the process (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
void install_fatal_handlers();

// Adds a cleanup step run by those handlers. It must use only
// async-signal-safe calls. At most four are kept.
void on_fatal_signal(void (*cleanup)());

// Steps run when the process is stopped (SIGTSTP, SIGTTIN, SIGTTOU), before
// it stops, and when it continues (SIGCONT). Async-signal-safe calls only;
// at most four of each are kept.
void on_stop(void (*step)());
void on_continue(void (*step)());

}  // namespace fbrt
