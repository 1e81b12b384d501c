/*
 * Forks children to probe what the host allows and to run test code apart from the test process.
 * The two probes ask once and keep the answer in a function-local static; the thread probe builds
 * on the fork probe. mount_small_filesystem moves its caller into new namespaces, so it belongs
 * inside the child that in_child makes.
 */
#include "support/children.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/eventually.h"

namespace fbrt::test {

namespace {

// A bounded wait for a child: one that hangs counts as one that failed.
bool child_succeeds(pid_t pid) {
  int status = 0;
  if (eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(2),
                 std::chrono::milliseconds(10)))
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The kill has to come before the blocking waitpid, which would otherwise wait on a hung child
  // for ever.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

}  // namespace

bool forked_children_run() {
  static const bool run = [] {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    if (pid < 0) return false;
    return child_succeeds(pid);
  }();
  return run;
}

bool threads_run() {
  static const bool run = [] {
    if (!forked_children_run()) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      pthread_t t;
      const auto nothing = [](void*) -> void* { return nullptr; };
      _exit(pthread_create(&t, nullptr, nothing, nullptr) == 0 && pthread_join(t, nullptr) == 0
                ? 0
                : 1);
    }
    if (pid < 0) return false;
    return child_succeeds(pid);
  }();
  return run;
}

bool mount_small_filesystem(const std::string& dir, const char* size) {
  // Read before unshare: in a new user namespace without maps, the ids no longer read as the outer
  // ones the maps need.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // The kernel refuses an unprivileged gid_map until setgroups is denied.
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
  }
  // Private first, so that the tmpfs does not spread to other mount namespaces.
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("fbrt-full", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by SIGALRM (14) gives 142.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace fbrt::test
