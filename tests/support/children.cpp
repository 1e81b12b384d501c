#include "support/children.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fbrt::test {

bool forked_children_run() {
  static const bool run = [] {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    if (pid < 0) return false;
    int status = 0;
    // A bounded wait: a child that hangs counts as one that does not run.
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }();
  return run;
}

}  // namespace fbrt::test
