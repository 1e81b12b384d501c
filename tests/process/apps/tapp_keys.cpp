// Test application for the terminal devices. The first command-line word
// (read back from the string buffer device) names the scenario. Results go to
// standard error, one line each, so that the terminal receives only what the
// devices themselves write. Reading '~' (126, outside every key code) ends a
// reading loop.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command_line.h"
#include "core/dseg.h"

namespace {

using fbrt::dseg;

void say(const std::string& line) {
  const std::string l = line + "\n";
  if (write(2, l.data(), l.size()) < 0) _exit(99);
}

std::string num(std::int32_t v) { return std::to_string(v); }

const unsigned char kMenu[] = {'\f', 'M', 'e', 'n', 'u', '\t', '1', '\n', 0x80 | '!'};
const fbrt::Constant menu(kMenu, sizeof kMenu);

// Terminal output of every kind into a packet pipe, where every write call
// stays a packet of its own; then the number of packets and of bytes, and
// the bytes themselves passed on to the terminal.
std::int32_t bytes() {
  int fds[2];
  if (pipe2(fds, O_DIRECT) != 0) return 1;
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // room for many one-byte packets
  const int terminal = dup(1);
  dup2(fds[1], 1);
  intr12(0, menu.addr());
  intr23(3, 4);
  intr88(0);
  intr11(1, -1234);
  intr27(0, 0xBEEF);
  intr9(1);
  dup2(terminal, 1);
  close(fds[1]);
  std::string all;
  int packets = 0;
  char packet[4096];
  for (ssize_t n; (n = read(fds[0], packet, sizeof packet)) > 0; ++packets) {
    all.append(packet, static_cast<std::size_t>(n));
  }
  say(num(packets) + " " + num(static_cast<std::int32_t>(all.size())));
  return write(1, all.data(), all.size()) == static_cast<ssize_t>(all.size()) ? 0 : 1;
}

// Device 1: each read with the key-waiting test and the Ctrl-C flag after it.
std::int32_t keys() {
  for (;;) {
    const std::int32_t c = intr7(1);
    const std::int32_t waiting = intr33();
    say(num(c) + " " + num(waiting) + " " + num(intr76()));
    if (c == '~') return 0;
  }
}

// Device 0: each character handed out.
std::int32_t lines() {
  intr13(0);
  say("open");
  for (;;) {
    const std::int32_t c = intr7(0);
    say(num(c));
    if (c == '~') return 0;
  }
}

std::int32_t raw() {
  for (;;) {
    const std::int32_t c = intr89();
    say(num(c));
    if (c == '~') return 0;
  }
}

// Every typed byte is written back through device 0; the pen follows.
std::int32_t conout() {
  for (;;) {
    const std::int32_t c = intr89();
    if (c == '~') return 0;
    intr8(0, c);
    say(num(dseg.penx) + " " + num(dseg.peny));
  }
}

// intr33 reports a key without taking it: the read after it still gets it.
std::int32_t peek() {
  say(num(intr33()));
  while (intr33() == 0) usleep(2000);
  say(num(intr33()));
  say(num(intr7(1)));
  return 0;
}

// After the go key, whatever else was typed is waiting; opening device 0
// must throw it away, so the line read afterwards starts fresh.
std::int32_t typeahead() {
  intr89();
  say(num(intr33()));
  intr13(0);
  say(num(intr33()));
  say(num(intr7(0)));
  return 0;
}

std::int32_t cursor() {
  intr8(0, 'x');
  intr23(0, 0);
  say(num(dseg.penx) + " " + num(dseg.peny) + " " + num(dseg.nowdev));
  intr8(8, 'y');
  intr23(9, 4);
  say(num(dseg.penx) + " " + num(dseg.peny) + " " + num(dseg.nowdev));
  say(num(intr88(0)));
  say(num(intr88(-1)));
  return 0;
}

std::int32_t insert() {
  say(num(intr96('x')));
  say(num(intr33()));
  say(num(intr7(1)));
  return 0;
}

// End of data on standard input: every device's answer, twice.
std::int32_t eof() {
  for (int i = 0; i < 2; ++i) say(num(intr7(0)));
  say(num(intr7(1)));
  say(num(intr89()));
  return 0;
}

}  // namespace

extern "C" std::int32_t progrm() {
  const std::string w = testapp::word();
  if (w == "keys") return keys();
  if (w == "keyscc") {
    intr75(1);
    return keys();
  }
  if (w == "lines") return lines();
  if (w == "linescc") {
    intr75(-5);
    return lines();
  }
  if (w == "raw") return raw();
  if (w == "conout") return conout();
  if (w == "peek") return peek();
  if (w == "typeahead") return typeahead();
  if (w == "cursor") return cursor();
  if (w == "bytes") return bytes();
  if (w == "mods") {
    say(num(intr93()));
    return 0;
  }
  if (w == "insert") return insert();
  if (w == "bell") {
    intr8(0, 7);
    return 0;
  }
  if (w == "tone") return intr39(1, 2, 1024);
  if (w == "eof") {
    // Reads first from device 0, which collects lines until the end of data.
    for (;;) {
      const std::int32_t c = intr7(0);
      say(num(c));
      if (c == 26) return eof();
    }
  }
  if (w == "error") {
    // The error report writes its number through device 0 whatever the
    // current device was.
    intr8(8, 'z');
    return sdivx(1, 0);
  }
  return 100;
}
