#include "core/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "devices/direct.h"
#include "platform/terminal.h"

namespace fbrt {

namespace {

void reapzombies(int) {
  const int saved = errno;
  int status;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
  errno = saved;
}

constexpr int kMaxCleanups = 4;
void (*cleanups[kMaxCleanups])() = {};
volatile sig_atomic_t ncleanups = 0;

struct Steps {
  void (*step[kMaxCleanups])() = {};
  volatile sig_atomic_t count = 0;
  void add(void (*f)()) {
    if (count < kMaxCleanups) {
      step[count] = f;
      count = count + 1;
    }
  }
};
Steps stop_steps, continue_steps;

void put(const char* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  ssize_t r = write(1, s, n);
  (void)r;
}

// Only async-signal-safe calls: tcsetattr, write, ioctl in the cleanups.
void fatal(int sig) {
  terminal::restore_settings();
  put("\x1b[?25h");
  put(doblank);
  for (int i = 0; i < ncleanups; ++i) cleanups[i]();
  // SA_RESETHAND restored the default action; raise it again so the exit
  // status tells what happened.
  raise(sig);
}

}  // namespace

void install_reaper() {
  struct sigaction sa {};
  sa.sa_handler = reapzombies;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
}

void install_fatal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = fatal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(sig, &sa, nullptr);
}

void on_fatal_signal(void (*cleanup)()) {
  if (ncleanups < kMaxCleanups) {
    cleanups[ncleanups] = cleanup;
    ncleanups = ncleanups + 1;
  }
}

// Only recorded here: the handlers of the stop signals that run them belong
// to the start-up and shutdown sequence.
void on_stop(void (*step)()) { stop_steps.add(step); }
void on_continue(void (*step)()) { continue_steps.add(step); }

}  // namespace fbrt
