// Signal handling: the one place that installs handlers, switches to the
// alternate signal stack, stops the process and ends it by a signal.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cerrno>

namespace fbrt::signals {

// A handler for the signals that end the process. For a SIGSEGV or SIGBUS
// raised by the hardware `fault` is true and `address` is the address the
// access was about (on a 32-bit host application address 0 is the null
// pointer). When it returns, the process ends by the signal (die_by).
using FatalHandler = void (*)(int sig, bool fault, const void* address);

// Installs `handler` for every signal whose default action ends the process
// (all but SIGKILL, the stops, SIGCONT, SIGCHLD, SIGURG and SIGWINCH), the
// real-time signals included. It runs on an alternate signal stack, so a
// stack overflow still reaches it, with every other signal blocked; the
// disposition goes back to the default as it is entered.
void install_fatal(FatalHandler handler);

// A store into memory that the library write-protects on purpose (a still
// emulated screen, watched for writes made around the library) faults like
// any other. `filter` is asked first about every SIGSEGV the hardware
// raises, with the address and the si_code: when it returns true it has
// made the store possible again and the store is retried; otherwise the
// fault ends the process as before. Async-signal-safe; null removes it.
using FaultFilter = bool (*)(void* address, int code);
void set_fault_filter(FaultFilter filter);

// Whether a SIGSEGV still reaches the handler install_fatal installed (a
// program may have installed its own since), so that a filter would be
// asked.
bool faults_reach_filter();

// Ends the process by `sig` with the signal's default action, whatever its
// disposition is now, so that the exit status tells what happened.
[[noreturn]] void die_by(int sig);

// Ends the process as `sig` does: through the handler install_fatal
// installed (even when the signal is ignored now), or at once without one.
// For a process that finds out by itself what a signal would have told it.
[[noreturn]] void end_process_by(int sig);

// Installs `stop` for SIGTSTP, SIGTTIN and SIGTTOU and `cont` for SIGCONT,
// with every other signal blocked while they run and interrupted calls
// resumed afterwards.
void install_stops(void (*stop)(int sig), void (*cont)(int sig));

// From inside the stop handler: stops the process with `sig`'s default
// action and returns once it is continued. Returns false when the kernel
// threw the stop away instead (a process group no shell can continue, an
// orphaned one), so the process never stopped and no SIGCONT follows.
bool stop_by(int sig);

// SIGCHLD: collect every finished child, resuming interrupted calls.
void collect_children();

// Every signal that a handler catches goes back to its default action;
// ignored ones stay ignored. For a child process, a copy of this one, that
// must not run the parent's handlers.
void caught_to_default();

// The console's switching signals (SIGUSR1 away, SIGUSR2 back): `handler`
// for `sig`, with every other signal blocked while it runs and interrupted
// calls resumed; the disposition it replaces goes to `old`. Put back with
// restore(), which is async-signal-safe.
void install_switch(int sig, void (*handler)(int), struct sigaction* old);
void restore(int sig, const struct sigaction& old);

// While one of these lives, the calling thread holds back the signals whose
// handlers give the display up and take it back (the console switch, the
// stops and SIGCONT), so that they never run in the middle of its doing the
// same.
class SwitchesHeld {
 public:
  SwitchesHeld();
  ~SwitchesHeld();
  SwitchesHeld(const SwitchesHeld&) = delete;
  SwitchesHeld& operator=(const SwitchesHeld&) = delete;

 private:
  sigset_t old_{};
};

// While one lives, a write past the file-size limit (`ulimit -f`) fails
// with EFBIG instead of ending the process with SIGXFSZ, whose default
// action ends it: the limit is then refused like a full filesystem. The
// disposition goes back exactly as it was (handler, flags and mask), and a
// SIGXFSZ of the refusal that a thread blocking the signal keeps pending is
// thrown away first. Defined here, so that the tools that write files
// without the rest of the library have it too. Async-signal-safe.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    held_ = sigaction(SIGXFSZ, &ignore, &was_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (!held_) return;
    const int saved = errno;
    // Setting SIG_IGN again discards a pending SIGXFSZ; the kernel keeps an
    // ignored signal pending only while it is blocked.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGXFSZ, &was_, nullptr);
    errno = saved;
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction was_ {};
  bool held_ = false;
};

// Starts a thread that takes none of the signals sent to the process: they
// all go to the application's thread, whose handlers know what to do. Its
// own faults are the exception: the kernel delivers them to the faulting
// thread only, and a blocked one ends the process at once, with no handler
// to give the console back or to say what happened. False when the thread
// cannot be started.
bool start_thread(pthread_t& thread, void* (*run)(void*), void* arg, const char* name);

}  // namespace fbrt::signals
