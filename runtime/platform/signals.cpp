#include "platform/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <initializer_list>

#include "platform/mappings.h"

namespace fbrt::signals {

namespace {

// Every signal whose default action ends the process. SIGKILL cannot be
// caught; SIGSTKFLT is not defined on every architecture.
constexpr int kFatal[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Room for the handler and the cleanups it runs, with the sanitizers' larger
// frames; the page below it stays inaccessible, so that running out of it
// faults instead of writing over other memory.
constexpr std::size_t kAltStackBytes = std::size_t{256} << 10;
constexpr std::size_t kGuardBytes = 4096;

FatalHandler fatal_handler = nullptr;
std::atomic<FaultFilter> fault_filter{nullptr};
static_assert(std::atomic<FaultFilter>::is_always_lock_free);

void set_up_alternate_stack() {
  static bool done = false;
  if (done) return;
  std::byte* p = mappings::allocate(kGuardBytes + kAltStackBytes);
  if (!p) return;
  mappings::protect_none(p, kGuardBytes);
  stack_t ss{};
  ss.ss_sp = p + kGuardBytes;
  ss.ss_size = kAltStackBytes;
  if (sigaltstack(&ss, nullptr) == 0) done = true;
}

void set_default(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void on_fatal(int sig, siginfo_t* info, void*) {
  // Only a fault the hardware raised names an address; a SIGSEGV sent with
  // kill carries the sender's details there instead.
  const bool fault = (sig == SIGSEGV || sig == SIGBUS) && info && info->si_code > 0;
  if (sig == SIGSEGV) {
    const FaultFilter filter = fault_filter.load();
    if (fault && filter && filter(info->si_addr, info->si_code)) return;
    // SIGSEGV stays installed for the filter, without SA_RESETHAND: the
    // disposition goes back to the default here instead, so that a fault
    // in what follows ends the process.
    set_default(sig);
  }
  fatal_handler(sig, fault, fault ? info->si_addr : nullptr);
  die_by(sig);
}

constexpr int kFatalFlags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;

void reapzombies(int) {
  const int saved = errno;
  int status;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
  errno = saved;
}

void change_mask(int how, int sig) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(how, &s, nullptr);
}

}  // namespace

void install_fatal(FatalHandler handler) {
  fatal_handler = handler;
  set_up_alternate_stack();
  struct sigaction sa {};
  sa.sa_sigaction = on_fatal;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = kFatalFlags | SA_RESETHAND;
  for (int sig : kFatal) sigaction(sig, &sa, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);
  sa.sa_flags = kFatalFlags;
  sigaction(SIGSEGV, &sa, nullptr);
}

void set_fault_filter(FaultFilter filter) { fault_filter.store(filter); }

bool faults_reach_filter() {
  struct sigaction sa {};
  return sigaction(SIGSEGV, nullptr, &sa) == 0 && (sa.sa_flags & SA_SIGINFO) &&
         sa.sa_sigaction == on_fatal;
}

void die_by(int sig) {
  set_default(sig);
  change_mask(SIG_UNBLOCK, sig);
  raise(sig);
  // Not reached for a signal that ends the process; in case it did not.
  _exit(128 + sig);
}

void end_process_by(int sig) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  if (fatal_handler) fatal_handler(sig, false, nullptr);
  die_by(sig);
}

void install_stops(void (*stop)(int), void (*cont)(int)) {
  struct sigaction sa {};
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = stop;
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = cont;
  sigaction(SIGCONT, &sa, nullptr);
}

bool stop_by(int sig) {
  struct sigaction ours {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &ours);
  change_mask(SIG_UNBLOCK, sig);
  raise(sig);
  change_mask(SIG_BLOCK, sig);
  sigaction(sig, &ours, nullptr);
  // A continued process has SIGCONT waiting: it stays blocked until this
  // handler returns.
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGCONT) == 1;
}

void collect_children() {
  struct sigaction sa {};
  sa.sa_handler = reapzombies;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
}

void caught_to_default() {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa {};
    if (sigaction(sig, nullptr, &sa) != 0) continue;
    if ((sa.sa_flags & SA_SIGINFO) || (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN))
      set_default(sig);
  }
}

void install_switch(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, old);
}

void restore(int sig, const struct sigaction& old) { sigaction(sig, &old, nullptr); }

SwitchesHeld::SwitchesHeld() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : {SIGUSR1, SIGUSR2, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&s, sig);
  pthread_sigmask(SIG_BLOCK, &s, &old_);
}

SwitchesHeld::~SwitchesHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

bool start_thread(pthread_t& thread, void* (*run)(void*), void* arg, const char* name) {
  sigset_t all, old;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigdelset(&all, sig);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const bool ok = pthread_create(&thread, nullptr, run, arg) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (ok) pthread_setname_np(thread, name);
  return ok;
}

}  // namespace fbrt::signals
