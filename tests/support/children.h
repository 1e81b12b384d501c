// Whether this process can fork children that run: under qemu-user (the
// cross builds' unit tests) a forked child of a threaded or emulated process
// crashes or hangs on some hosts, so tests that need one skip there.
#pragma once

namespace fbrt::test {

bool forked_children_run();

// Whether a thread can be started here: under qemu-user (the cross builds)
// a program that starts one crashes or hangs on some hosts, so tests of the
// presenter thread skip there. Asked in a child, which may crash instead.
bool threads_run();

}  // namespace fbrt::test
