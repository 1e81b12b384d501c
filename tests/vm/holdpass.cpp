// holdpass PID COMMAND [ARGS...]: holds the running program PID at the end of
// the first pass it draws wholly after holdpass started, runs the command,
// and lets the program go on. The clock asks its terminal how many bytes are
// waiting (the FIONREAD request) once per pass, after drawing all its
// numerals: the first such request after attaching ends a pass that may have
// begun before (with an older time), the second ends one drawn entirely
// since. Only the main thread is held; a thread that puts the picture on
// the display runs on. Exits with the command's status.
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// PTRACE_GET_SYSCALL_INFO tells a syscall's entry from its exit and gives its
// number and arguments the same way on every architecture.
bool entering_fionread(pid_t pid) {
  __ptrace_syscall_info info{};
  if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
  return info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_ioctl &&
         info.entry.args[1] == FIONREAD;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: holdpass PID COMMAND [ARGS...]\n");
    return 2;
  }
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
  if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0 ||
      ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
    std::perror("holdpass: ptrace");
    return 1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 1;
  int pass_on = 0;  // a signal meant for the program, handed on
  int passes = 0;
  while (passes < 2) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) != 0) return 1;
    if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return 1;
    pass_on = 0;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      if (entering_fionread(pid)) ++passes;
    } else if (status >> 16 == 0) {
      pass_on = WSTOPSIG(status);
    }
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror("holdpass: exec");
    _exit(127);
  }
  int command = 0;
  waitpid(child, &command, 0);
  ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return WIFEXITED(command) ? WEXITSTATUS(command) : 1;
}
