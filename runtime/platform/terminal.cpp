#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/eintr.h"
#include "platform/signals.h"

namespace fbrt::terminal {

namespace {
struct termios saved {};
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t raw_set = 0;
volatile sig_atomic_t cursor_hidden = 0;

// A hung-up terminal answers every request with EIO, where anything that is
// no terminal answers ENOTTY.
bool hung_up() {
  struct termios t {};
  return tcgetattr(0, &t) != 0 && errno == EIO;
}

void end_if_hung_up() {
  if (hung_up()) signals::end_process_by(SIGHUP);
}
}  // namespace

void save_settings() { have_saved = tcgetattr(0, &saved) == 0; }

void restore_settings() {
  if (!have_saved || !raw_set) return;
  tcsetattr(0, TCSAFLUSH, &saved);
  raw_set = 0;
}

void setraw() {
  struct termios t {};
  if (tcgetattr(0, &t) != 0) return;
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON);
  t.c_oflag = OPOST | ONLCR;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSAFLUSH, &t) == 0) raw_set = 1;
}

bool raw() { return raw_set != 0; }

bool in_foreground() {
  const pid_t owner = tcgetpgrp(0);
  return owner < 0 || owner == getpgrp();
}

void note_cursor_shown(bool shown) { cursor_hidden = shown ? 0 : 1; }
bool cursor_shown() { return cursor_hidden == 0; }

void write_byte(std::uint8_t c) {
  again_on_eintr([&] { return write(1, &c, 1); });
}

bool read_byte(std::uint8_t& c) {
  const ssize_t r = again_on_eintr([&] { return read(0, &c, 1); });
  // A terminal in raw mode delivers no end of input: nothing read means it
  // hung up, or (EIO) the other end of a pseudo-terminal went away.
  if (r == 0 || (r < 0 && errno == EIO)) end_if_hung_up();
  return r == 1;
}

// The request numbers are the ones the Linux terminal layer defines; they are
// spelled out so that a missing header constant cannot change them.
namespace request {
constexpr unsigned long fionread = 0x541B;
constexpr unsigned long tioclinux = 0x541C;
constexpr unsigned long kdgkbled = 0x4B64;
constexpr unsigned long tiocsti = 0x5412;
}  // namespace request

std::int32_t bytes_waiting() {
  int count = 0;
  if (ioctl(0, request::fionread, &count) != 0 && errno == EIO) end_if_hung_up();
  return count;
}

// The console reads and writes only the first byte of these words; on a
// little-endian machine that is the low byte.
void linux_console_request(std::int32_t& word) {
  std::int32_t w = word;
  if (ioctl(0, request::tioclinux, &w) == 0) word = w;
}

void keyboard_lock_flags(std::int32_t& word) {
  std::int32_t w = word;
  if (ioctl(0, request::kdgkbled, &w) == 0) word = w;
}

void insert_input(std::uint8_t c) { ioctl(0, request::tiocsti, &c); }

}  // namespace fbrt::terminal
