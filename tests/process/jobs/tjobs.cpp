// Runs a program as a shell with job control runs a job in the foreground:
// in a process group of its own that owns the terminal, so that stopping it
// really stops it (a process group without such a parent is orphaned, and
// the kernel throws its stops away). Tells on standard error:
//   "pid N"        once the job runs,
//   "stopped SIG"  when it stops; the terminal is then taken back as a shell
//                  does, and one command line is read from it: "fg" gives
//                  the terminal to the job and continues it, "bg" continues
//                  it in the background and reads the next command.
// Ends with the job's exit code, or 128 plus the signal that ended it.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

std::string command() {
  std::string line;
  char c = 0;
  while (read(0, &c, 1) == 1 && c != '\n' && c != '\r') line += c;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Giving the terminal away and taking it back happens from the background.
  std::signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job < 0) return 2;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(0, getpgrp());
    std::signal(SIGTTOU, SIG_DFL);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  std::fprintf(stderr, "pid %d\n", static_cast<int>(job));
  std::fflush(stderr);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) return 2;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    tcsetpgrp(0, getpgrp());
    std::fprintf(stderr, "stopped %d\n", WSTOPSIG(status));
    std::fflush(stderr);
    for (;;) {
      const std::string c = command();
      if (c == "fg") {
        tcsetpgrp(0, job);
        kill(-job, SIGCONT);
        break;
      }
      if (c == "bg") kill(-job, SIGCONT);
      if (c.empty()) return 2;
    }
  }
}
