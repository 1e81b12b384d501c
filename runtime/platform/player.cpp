#include "platform/player.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/eintr.h"
#include "platform/signals.h"

extern char** environ;

namespace fbrt::player {

namespace {

// The child is a copy of the application: it must not run the handlers that
// put the console back (the application still owns it), and it must collect
// aplay itself rather than through the inherited reaper.
[[noreturn]] void run_aplay(const char* name) {
  signals::caught_to_default();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // aplay plays a file named "-" from standard input; the terminal must
  // never be read by a background player.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // "--" ends the options, so a name that starts with "-" is a file name.
  char* const argv[] = {const_cast<char*>("aplay"), const_cast<char*>("-q"),
                        const_cast<char*>("--"), const_cast<char*>(name), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "aplay", &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    again_on_eintr([&] { return waitpid(pid, &status, 0); });
  }
  _exit(0);
}

}  // namespace

void start(const char* name) {
  if (fork() == 0) run_aplay(name);
}

}  // namespace fbrt::player
