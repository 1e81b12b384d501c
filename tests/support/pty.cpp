/*
 * Runs a program on a pseudo-terminal of its own, with standard error on a separate pipe, so that
 * a test can type to it, collect its output and see how it ends. pump moves what both descriptors
 * hold into out_ and err_, and the waits call it between two questions so that the program does
 * not stall on a full terminal. ended notices the exit, and reap kills what is left of the group
 * and sets status_ and done_, on which exit_code and term_signal depend. The free functions find
 * programs, their emulator and their /proc entries.
 */
#include "support/pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"

extern char** environ;

namespace fbrt::test {

namespace {

// An inherited entry gives way to an extra one of the same name, so that the program does not find
// the old value first: TERM=xterm with an extra TERM=linux leaves only TERM=linux.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& x : extra) overridden |= x.substr(0, x.find('=')) == name;
    if (!overridden) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace

PtyProcess::PtyProcess(std::vector<std::string> argv, std::vector<std::string> env, Output output) {
  struct winsize ws {};
  ws.ws_row = 30;
  ws.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error("openpty failed");
  // Taken before the program can change anything, as the state to compare later settings with.
  tcgetattr(slave_, &before_);
  // Suspended before the program exists, so that not one byte gets out.
  if (output == Output::held) tcflow(slave_, TCOOFF);
  int errpipe[2];
  if (pipe(errpipe) != 0) throw std::runtime_error("pipe failed");
  const auto envs = merged_environment(env);
  // A cross build's programs run under the emulator named in the settings;
  // host programs (a shell, say) run as they are.
  if (argv[0].rfind(app(""), 0) == 0 || argv[0].rfind(built(""), 0) == 0) {
    const auto words = emulator();
    argv.insert(argv.begin(), words.begin(), words.end());
  }
  // exec wants null-terminated arrays of pointers. These point into the strings of argv and envs,
  // which must not change until the fork.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<char*> cenv;
  for (auto& e : const_cast<std::vector<std::string>&>(envs)) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Makes the child leader of a new session and of a group numbered like its pid. TIOCSCTTY
    // needs the first; killing the group and finding its members in /proc need the second.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(errpipe[1], 2);
    close(master_);
    close(slave_);
    close(errpipe[0]);
    close(errpipe[1]);
    ::signal(SIGPIPE, SIG_DFL);
    execvpe(cargv[0], cargv.data(), cenv.data());
    // Reached only when exec fails. 127 is the shell's status for a command not found, and _exit
    // skips the exit handlers copied from the test process.
    _exit(127);
  }
  // While this copy of the writing end is open, the error pipe could not reach its end.
  close(errpipe[1]);
  errfd_ = errpipe[0];
  // Non-blocking, so that pump can read until nothing is left and type can turn to pumping when a
  // write finds no room.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  fcntl(errfd_, F_SETFL, O_NONBLOCK);
}

PtyProcess::~PtyProcess() {
  if (!done_ && pid_ > 0) reap();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (errfd_ >= 0) close(errfd_);
}

void PtyProcess::type(std::string_view bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
    if (n > 0) {
      off += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // The terminal takes no more for now. Taking the program's output lets it get on to reading
      // its input.
      pump(10ms);
    }
  }
}

void PtyProcess::pump(std::chrono::milliseconds timeout) {
  struct pollfd fds[2] = {{master_, POLLIN, 0}, {errfd_, POLLIN, 0}};
  if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    // POLLHUP counts too: bytes written before the other end closed may still be waiting.
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    for (;;) {
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) break;
      (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(n));
    }
  }
}

bool PtyProcess::wait_for(std::string_view needle, std::chrono::milliseconds timeout,
                          std::size_t from) {
  const auto found = [&] {
    // Only a match that starts at `from` or later counts: in "$ a$ ", looking for "$ " from 1
    // finds the one at 3, not the old prompt at 0.
    return out_.size() >= from && out_.find(needle, from) != std::string::npos;
  };
  // Once the program has ended, what it wrote last may still wait in the
  // terminal: one more pump takes it.
  const auto pause = [&] {
    pump(20ms);
    ended();
  };
  if (eventually([&] { return found() || done_; }, timeout, pause) && !found()) pump(0ms);
  return found();
}

// The program's end is noticed without collecting it: while it is a zombie
// its number, which is also its group's, cannot go to another process, so
// killing the group cannot reach a stranger. Then it is collected.
bool PtyProcess::ended() {
  if (done_) return true;
  siginfo_t info{};
  // waitid also returns 0 while the child still runs, but then si_pid stays 0, so the pid tells
  // the two cases apart.
  if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_)
    return false;
  reap();
  return true;
}

// To be called once only, which done_ guards: after collection the number may belong to another
// process.
void PtyProcess::reap() {
  status_ = kill_group_and_collect(pid_);
  done_ = true;
}

Finished run_to_end(std::vector<std::string> argv, std::vector<std::string> env) {
  PtyProcess p(std::move(argv), std::move(env));
  p.wait();
  return {p.exit_code(), p.term_signal(), p.output(), p.errors()};
}

// The negative number addresses the whole group. A leader that has already ended keeps its own
// status, as the signal changes nothing for a zombie. Returns the raw wait status, or -1 when it
// cannot be had.
int kill_group_and_collect(pid_t leader) {
  kill(-leader, SIGKILL);
  int status = -1;
  while (waitpid(leader, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

bool PtyProcess::running() { return !ended(); }

std::string proc_file(const std::string& pid, const char* name) {
  const std::string path = "/proc/" + pid + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Files in /proc report no useful size, so this reads until the end. A process that is gone
  // gives an empty string.
  std::string all;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return all;
}

std::string proc_file(pid_t pid, const char* name) { return proc_file(std::to_string(pid), name); }

// /proc/PID/syscall names the system call a blocked process is in and its
// first arguments: "0 0x0 ..." is read(0, ...) on x86-64, also for a program
// run by qemu-user, whose calls are the host's.
bool PtyProcess::in_group_blocked_in(long syscall, const char* fd) const {
  const auto blocked = [&](const std::string& pid) {
    std::istringstream in(proc_file(pid, "syscall"));
    std::string number, first;
    // The file of a process that is not blocked holds the single word "running", so the second
    // extraction fails and the answer is false.
    return in >> number >> first && number == std::to_string(syscall) && first == fd;
  };
  const auto group_of = [](const std::string& pid) {
    const std::string all = proc_file(pid, "stat");
    // After the command name: state, parent, process group.
    std::istringstream rest(all.substr(std::min(all.size(), all.rfind(')') + 1)));
    std::string state;
    long parent = 0, group = 0;
    return rest >> state >> parent >> group ? group : 0L;
  };
  // The leader is asked first, which often spares the walk through /proc; the walk finds children
  // it started, such as those of a shell.
  if (blocked(std::to_string(pid_))) return true;
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (const dirent* e = readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (group_of(pid) == pid_ && blocked(pid)) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

bool PtyProcess::reading() const { return in_group_blocked_in(SYS_read, "0x0"); }

bool PtyProcess::wait_reading(std::chrono::milliseconds timeout) {
  bool r = false;
  // ended() is asked first, so r stays false for a program that is gone and the caller can tell
  // that from one that reads.
  eventually([&] { return ended() || (r = reading()); }, timeout, [&] { pump(5ms); });
  return r;
}

bool PtyProcess::wait_writing(std::chrono::milliseconds timeout) {
  bool r = false;
  eventually([&] { return ended() || (r = in_group_blocked_in(SYS_write, "0x1")); }, timeout,
             [&] { pump(5ms); });
  return r;
}

void PtyProcess::release_output() { tcflow(slave_, TCOON); }

bool PtyProcess::wait_queued(std::size_t bytes, std::chrono::milliseconds timeout) {
  const auto queued = [&] {
    int waiting = 0;
    // Counts input that has reached the program's side of the terminal and that it has not read
    // yet.
    return ioctl(slave_, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) >= bytes;
  };
  return eventually(queued, timeout, [&] { pump(5ms); });
}

// Stops at the first pump that adds nothing to either buffer.
void PtyProcess::drain(std::chrono::milliseconds quiet) {
  for (;;) {
    const std::size_t before = out_.size() + err_.size();
    pump(quiet);
    if (out_.size() + err_.size() == before) return;
  }
}

int PtyProcess::wait(std::chrono::milliseconds timeout) {
  if (!eventually([&] { return ended(); }, timeout, [&] { pump(20ms); })) {
    reap();
    // Replaces the SIGKILL status that reap has just stored, so that a timeout shows as exit code
    // -1 and signal 0, not as the program's own end.
    status_ = -1;
  }
  drain(50ms);
  // This is the raw wait status: an exit with 3 comes back as 768, and exit_code() turns it into
  // 3.
  return status_;
}

int PtyProcess::exit_code() const {
  return done_ && status_ != -1 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int PtyProcess::term_signal() const {
  return done_ && status_ != -1 && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

struct termios PtyProcess::settings() const {
  struct termios t {};
  // The slave side stays open here, so the settings can still be read after the program has ended.
  tcgetattr(slave_, &t);
  return t;
}

// Reaches the started process alone, not its group as reap does.
void PtyProcess::signal(int sig) { kill(pid_, sig); }

std::vector<std::string> emulator() {
  std::vector<std::string> words;
  const char* e = std::getenv("FBRT_TEST_EMULATOR");
  std::string w;
  // The loop also visits the closing zero, which ends the last word. Runs of spaces make no empty
  // words: "run -a  b" gives three. Unset gives none, and the program is then started directly.
  for (const char* p = e ? e : "";; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else {
      w += *p;
    }
  }
  return words;
}

std::string app_command(const std::string& name) {
  std::string cmd;
  for (const auto& w : emulator()) cmd += w + " ";
  return cmd + app(name);
}

// A cross build's programs can be driven by the host's harness: these two
// settings point it at the other build tree.
std::string app(const std::string& name) {
  const char* dir = std::getenv("FBRT_TEST_APPS");
  // A variable set to nothing counts as unset. With an empty name this gives the folder and its
  // slash, the prefix the constructor uses to tell which programs need the emulator.
  return std::string(dir && *dir ? dir : FBRT_TEST_APPS) + "/" + name;
}

std::string programs_built(const std::string& relative) {
  const char* dir = std::getenv("FBRT_TEST_BUILD_DIR");
  return std::string(dir && *dir ? dir : FBRT_BUILD_DIR) + "/" + relative;
}

std::string built(const std::string& relative) {
  // Tools the tests run themselves (fbshot) may come from the host's build.
  const char* tools = std::getenv("FBRT_TEST_TOOLS_DIR");
  // The path keeps its "tools/" part below the other folder. built("") does not come this way, so
  // the constructor's prefix is still the main build tree's.
  if (tools && *tools && relative.rfind("tools/", 0) == 0)
    return std::string(tools) + "/" + relative;
  return programs_built(relative);
}

// What a terminal that turns each newline into CR LF shows for `written`: "a\nb" becomes "a\r\nb".
// A CR already there is kept, so "\r\n" gains a second one.
std::string onlcr(std::string_view written) {
  std::string out;
  for (char c : written) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool same_settings(const struct termios& a, const struct termios& b) {
  // Compared field by field, which leaves out the line speeds and any padding that a comparison of
  // the whole struct would take in.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace fbrt::test
