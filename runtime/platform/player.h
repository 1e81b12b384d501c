// Sound files played in the background by the aplay program.
#pragma once

namespace fbrt::player {

// Starts a child process that runs `aplay -q -- name` (found through PATH,
// no shell involved) with standard input, output and error on /dev/null,
// waits for it and ends with status 0. Returns at once; when no child can be
// created nothing is played. The caller's SIGCHLD handler collects the child.
void start(const char* name);

}  // namespace fbrt::player
