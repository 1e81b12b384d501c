// A system call that a signal handler interrupted before it transferred
// anything fails with EINTR. SA_RESTART does not make the kernel restart
// every call (signal(7) lists those it never restarts), so the platform's
// callers make such a call again themselves, through this one helper.
#pragma once

#include <cerrno>

namespace fbrt {

// Makes `call` (a system call returning -1 with errno on failure) again
// until it succeeds or fails for another reason; returns its last result.
template <class Call>
auto again_on_eintr(Call call) {
  for (;;) {
    const auto r = call();
    if (r != -1 || errno != EINTR) return r;
  }
}

}  // namespace fbrt
