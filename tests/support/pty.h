// Runs a program on a pseudo-terminal: type bytes at it, read exactly what it
// writes, get its exit status, and read the terminal settings it leaves. The
// program leads a session and process group of its own; when it ends, and
// when the PtyProcess goes, every process left in that group is killed, so
// that nothing a test started (sound players, an emulator's stray children)
// outlives the test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace fbrt::test {

using namespace std::chrono_literals;

// Output::held starts the program with the terminal's output suspended (as
// by XOFF): its first write waits until release_output().
enum class Output { flowing, held };

class PtyProcess {
 public:
  // Starts argv[0] (a path) with the current environment plus `env`
  // ("NAME=value" entries, overriding). Standard input and output are the
  // pty; standard error is collected apart.
  explicit PtyProcess(std::vector<std::string> argv, std::vector<std::string> env = {},
                      Output output = Output::flowing);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Writes bytes to the terminal as if typed.
  void type(std::string_view bytes);

  // Reads until `needle` has appeared in the output (after position `from`),
  // or the time is up. Returns whether it appeared.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout = 10s,
                std::size_t from = 0);

  // Waits until the program is blocked in a read of its standard input, so
  // that what is typed next is not thrown away by an open that discards
  // type-ahead. Returns false when the time is up or the program ended. A
  // program started through a wrapper that forks (faketime) counts: any
  // process of its group reading the terminal does.
  bool wait_reading(std::chrono::milliseconds timeout = 20s);

  // Whether a process of the program's group is blocked in a read of its
  // standard input now.
  bool reading() const;

  // Waits until a process of the program's group is blocked writing to its
  // standard output (as it is while the output is held).
  bool wait_writing(std::chrono::milliseconds timeout = 20s);

  // Lets output suspended by Output::held go on.
  void release_output();

  // Waits until at least `bytes` typed bytes wait unread in the terminal's
  // input queue. The pseudo-terminal hands typed bytes on asynchronously;
  // after this, a program that asks how many bytes are waiting sees them.
  bool wait_queued(std::size_t bytes, std::chrono::milliseconds timeout = 10s);

  // Whether the program has not ended yet.
  bool running();

  // Reads whatever arrives within `quiet` of silence.
  void drain(std::chrono::milliseconds quiet = 100ms);

  // Waits for the process to end (killing it after the timeout) and reads the
  // rest of its output. Returns the raw wait status.
  int wait(std::chrono::milliseconds timeout = 20s);

  // Exit code after wait(), or -1 when it was ended by a signal.
  int exit_code() const;
  int term_signal() const;  // the signal that ended it, or 0

  const std::string& output() const { return out_; }
  const std::string& errors() const { return err_; }

  // The terminal's settings now, and as they were before the program started.
  struct termios settings() const;
  const struct termios& settings_before() const { return before_; }

  pid_t pid() const { return pid_; }
  void signal(int sig);

 private:
  void pump(std::chrono::milliseconds timeout);
  bool in_group_blocked_in(long syscall, const char* fd) const;
  bool ended();
  // Kills the program's group and collects the program.
  void reap();
  int master_ = -1;
  int slave_ = -1;
  int errfd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool done_ = false;
  std::string out_;
  std::string err_;
  struct termios before_ {};
};

// A program run to its end on a pseudo-terminal, as a PtyProcess runs it:
// how it ended and what it wrote, for helpers that hand that on.
struct Finished {
  int exit_code = -1;  // or -1 when it was ended by a signal
  int term_signal = 0;
  std::string output, errors;
};
Finished run_to_end(std::vector<std::string> argv, std::vector<std::string> env = {});

// Kills the process group that `leader` leads and collects the leader, a
// child of this process; returns its raw wait status, or -1. The leader must
// not have been collected before: until then its number, which is also its
// group's, cannot go to another process, so the kill reaches no stranger.
int kill_group_and_collect(pid_t leader);

// Path of a test application built from tests/process/apps.
std::string app(const std::string& name);

// The same as a shell command word list: the emulator of a cross build (the
// FBRT_TEST_EMULATOR setting) before the path, for tests that start an
// application through /bin/sh.
std::string app_command(const std::string& name);

// The emulator's words, empty for a native build.
std::vector<std::string> emulator();

// A file of /proc/PID (syscall, stat, io, status), or "" when the process
// is gone. Read with plain system calls: a process may end between the open
// and the read, which then fails with ESRCH, and a C++ file stream throws
// from its buffer on that.
std::string proc_file(const std::string& pid, const char* name);
std::string proc_file(pid_t pid, const char* name);

// Path of a program of the build tree (for example "app/clock/tubeclock").
std::string built(const std::string& relative);
// The same, always in the build of the programs the tests run (a cross
// build's own tools too, which built() takes from the host's build).
std::string programs_built(const std::string& relative);

// What the terminal shows for bytes a program wrote in raw mode, where output
// post-processing (ONLCR) still turns every LF into CR LF.
std::string onlcr(std::string_view written);

// True when the termios records agree in every field a program may change.
bool same_settings(const struct termios& a, const struct termios& b);

}  // namespace fbrt::test
