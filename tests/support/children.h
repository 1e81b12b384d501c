// Whether this process can fork children that run: under qemu-user (the
// cross builds' unit tests) a forked child of a threaded or emulated process
// crashes or hangs on some hosts, so tests that need one skip there.
#pragma once

#include <functional>

namespace fbrt::test {

// Runs `body` in a child process and returns its exit status (128 + the
// signal for one ended by a signal, -1 when none could be made). SIGALRM
// ends a child still running after 20 s, so a wait that never ends shows as
// a failure instead of a test run that hangs. Callers skip first where
// children do not run (forked_children_run).
int in_child(const std::function<int()>& body);

bool forked_children_run();

// Whether a thread can be started here: under qemu-user (the cross builds)
// a program that starts one crashes or hangs on some hosts, so tests of the
// presenter thread skip there. Asked in a child, which may crash instead.
bool threads_run();

}  // namespace fbrt::test
