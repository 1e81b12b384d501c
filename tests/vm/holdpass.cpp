// holdpass PID COMMAND [ARGS...]: waits until the running program PID asks
// its terminal how many bytes are waiting (the FIONREAD request), holds it
// there, runs the command, and lets the program go on. The clock asks once
// per pass, after drawing all its numerals, so a picture taken while it is
// held shows a finished pass. Exits with the command's status.
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// At a syscall's entry the kernel has not answered it yet: on x86-64 the
// result register still holds -ENOSYS there.
bool entering_fionread(pid_t pid) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  return static_cast<long>(regs.rax) == -ENOSYS && regs.orig_rax == SYS_ioctl &&
         regs.rsi == FIONREAD;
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
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) != 0) return 1;
    if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return 1;
    pass_on = 0;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      if (entering_fionread(pid)) break;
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
