// Test application for fbvnc's input. The first command-line word names
// the scenario, the second the file its results go to, one line each (the
// terminal is fbvnc's, and shown to its clients).
//   keys FILE   each read of device 1, until '~'; Ctrl-C reads as 3
//   mouse FILE  mode 0x101, then the mouse record (x, y as a screen row,
//               buttons) whenever it changes, until a key is waiting
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "command_line.h"

namespace {

int out = -1;

void say(const std::string& line) {
  const std::string l = line + "\n";
  if (write(out, l.data(), l.size()) < 0) _exit(99);
}

std::int32_t keys() {
  intr75(-1);
  say("reading");
  for (;;) {
    const std::int32_t c = intr7(1);
    say(std::to_string(c));
    if (c == '~') return 0;
  }
}

std::int32_t mouse() {
  intr45(0x101);
  say("R");
  std::string last;
  while (intr33() == 0) {
    const fbrt::Addr record = intr86();
    const std::string now = std::to_string(fbrt::peek32(record)) + " " +
                            std::to_string(fbrt::peek32(record + 4)) + " " +
                            std::to_string(fbrt::peek32(record + 8));
    if (now != last) say(last = now);
    usleep(1000);
  }
  return intr45(3);
}

}  // namespace

extern "C" std::int32_t progrm() {
  const std::string scenario = testapp::word();
  const std::string file = testapp::word();
  out = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (out < 0) return 98;
  if (scenario == "keys") return keys();
  if (scenario == "mouse") return mouse();
  return 97;
}
