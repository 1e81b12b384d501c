// Whether this process can fork children that run: under qemu-user (the
// cross builds' unit tests) a forked child of a threaded or emulated process
// crashes or hangs on some hosts, so tests that need one skip there.
#pragma once

#include <functional>
#include <string>

namespace fbrt::test {

// Runs `body` in a child process and returns its exit status (128 + the
// signal for one ended by a signal, -1 when none could be made). SIGALRM
// ends a child still running after 20 s, so a wait that never ends shows as
// a failure instead of a test run that hangs. Callers skip first where
// children do not run (forked_children_run).
int in_child(const std::function<int()>& body);

bool forked_children_run();

// In a child (in_child): mounts a tmpfs of `size` ("64k") at `dir` in a
// mount namespace of the child's own, made in a user namespace where the
// child may not make one otherwise, for a filesystem that is full soon.
// False where no such filesystem can be mounted here.
bool mount_small_filesystem(const std::string& dir, const char* size);

// Whether a thread can be started here: under qemu-user (the cross builds)
// a program that starts one crashes or hangs on some hosts, so tests of the
// presenter thread skip there. Asked in a child, which may crash instead.
bool threads_run();

}  // namespace fbrt::test
