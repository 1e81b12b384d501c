#include "display/vt.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "platform/signals.h"

namespace fbrt::vt {

namespace {

// The virtual consoles /dev/tty1.. are this major; their minor is the
// console's number.
constexpr unsigned kTtyMajor = 4;

int vt_fd = -1;
vt_mode saved_mode{};
bool mode_saved = false;
struct sigaction old_release {
}, old_acquire{};
Switching callbacks;
volatile sig_atomic_t in_graphics = 0;
// The display was given up for a switch the kernel asked for, and is
// taken back only when the switch back comes.
volatile sig_atomic_t away = 0;

int find_vt() {
  for (int fd : {0, 1}) {
    int mode = 0;
    if (ioctl(fd, KDGETMODE, &mode) == 0) return fd;
  }
  return -1;
}

// The kernel waits for VT_RELDISP before it switches away: the display is
// given up first, so that nothing of this process lands on the other
// console. It refuses the call when no switch is pending: the signal came
// from somebody else, and the display is taken back at once.
void released(int) {
  const int saved = errno;
  if (!away && foreground()) {
    if (callbacks.release) callbacks.release();
    if (ioctl(vt_fd, VT_RELDISP, 1) == 0) {
      away = 1;
    } else if (callbacks.acquire) {
      callbacks.acquire();
    }
  }
  errno = saved;
}

// A switch back has made this console the one shown; a stray signal, while
// the display is ours or while another console is shown, is none.
void acquired(int) {
  const int saved = errno;
  if (away && foreground()) {
    away = 0;
    ioctl(vt_fd, VT_RELDISP, VT_ACKACQ);
    if (callbacks.acquire) callbacks.acquire();
  }
  errno = saved;
}

}  // namespace

bool graphics(const Switching& switching) {
  callbacks = switching;
  if (in_graphics) return true;
  vt_fd = find_vt();
  if (vt_fd < 0) return false;
  mode_saved = ioctl(vt_fd, VT_GETMODE, &saved_mode) == 0;
  // Taken while another console is shown (a process continued there), the
  // display is ours only once the user switches back.
  away = foreground() ? 0 : 1;
  signals::install_switch(SIGUSR1, released, &old_release);
  signals::install_switch(SIGUSR2, acquired, &old_acquire);
  vt_mode m{};
  m.mode = VT_PROCESS;
  m.relsig = SIGUSR1;
  m.acqsig = SIGUSR2;
  ioctl(vt_fd, VT_SETMODE, &m);
  ioctl(vt_fd, KDSETMODE, KD_GRAPHICS);
  in_graphics = 1;
  return true;
}

void text() {
  if (!in_graphics) return;
  in_graphics = 0;
  // Back in text mode the console draws all of its text again.
  ioctl(vt_fd, KDSETMODE, KD_TEXT);
  vt_mode m{};
  m.mode = VT_AUTO;
  ioctl(vt_fd, VT_SETMODE, mode_saved ? &saved_mode : &m);
  signals::restore(SIGUSR1, old_release);
  signals::restore(SIGUSR2, old_acquire);
}

bool foreground() {
  const int fd = vt_fd >= 0 ? vt_fd : find_vt();
  if (fd < 0) return true;
  struct stat st {};
  vt_stat state{};
  if (fstat(fd, &st) != 0 || major(st.st_rdev) != kTtyMajor || minor(st.st_rdev) == 0) return true;
  if (ioctl(fd, VT_GETSTATE, &state) != 0) return true;
  return state.v_active == minor(st.st_rdev);
}

}  // namespace fbrt::vt
