#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace fbrt::terminal {

namespace {
struct termios saved {};
volatile bool have_saved = false;
}  // namespace

void save_settings() { have_saved = tcgetattr(0, &saved) == 0; }

void restore_settings() {
  if (have_saved) tcsetattr(0, TCSAFLUSH, &saved);
}

void setraw() {
  struct termios t {};
  if (tcgetattr(0, &t) != 0) return;
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR |
                                      IGNCR | ICRNL | IXON);
  t.c_oflag = OPOST | ONLCR;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(0, TCSAFLUSH, &t);
}

void write_byte(std::uint8_t c) {
  ssize_t r;
  do {
    r = write(1, &c, 1);
  } while (r < 0 && errno == EINTR);
}

bool read_byte(std::uint8_t& c) {
  ssize_t r;
  do {
    r = read(0, &c, 1);
  } while (r < 0 && errno == EINTR);
  return r == 1;
}

}  // namespace fbrt::terminal
