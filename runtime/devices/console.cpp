// Device 0, the console: a line typed and edited by the user, handed out one
// character per read. Both terminal devices write through conout.
#include <fbrt/intrinsics.h>

#include "core/above.h"
#include "core/dseg.h"
#include "core/wrap.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "devices/keyboard.h"

namespace fbrt {

namespace {

constexpr std::int32_t kLineMax = 127;
constexpr std::int32_t kFormFeed = ch::form_feed;
constexpr std::int32_t kCellWidth = 8;
constexpr std::int32_t kCellHeight = 16;
constexpr std::int32_t kTabWidth = 64;

// Echoes go straight to the terminal and leave the pen alone: the pen follows
// what the application writes, not what the user types.
std::int32_t echo_of(std::int32_t c) {
  if (c == CR || c == TAB || c >= 32) return c;
  return '^';
}

// Collects one line into kbbuf. Function and cursor keys leave no trace. When
// standard input is at its end the line ends at once, keeping what was typed,
// with the end-of-data character as its last character (when there is room,
// as for CR); the reader thus meets the end of data instead of waiting for a
// CR that can never come.
void collect_line() {
  std::int32_t n = 0;
  for (;;) {
    const std::int32_t c = chin1();
    if (c == 0) {
      chin1();
      continue;
    }
    if (c == end_of_data && stdin_ended()) {
      if (n < kLineMax) dseg.kbbuf[n++] = static_cast<std::uint8_t>(end_of_data);
      break;
    }
    if (c == BS) {
      if (n > 0) {
        --n;
        putcharnow(BS);
        putcharnow(' ');
        putcharnow(BS);
      }
      continue;
    }
    if (n < kLineMax) {
      dseg.kbbuf[n++] = static_cast<std::uint8_t>(c);
      putcharnow(echo_of(c));
    }
    if (c == CR) {
      putcharnow(LF);
      break;
    }
  }
  dseg.kbbufsiz = n;
  dseg.kbinx = 0;
}

}  // namespace

std::int32_t chin0() {
  if (dseg.kbinx >= dseg.kbbufsiz) collect_line();
  const std::int32_t c = within(dseg.kbbuf, dseg.kbinx);
  dseg.kbinx = wrap_add(dseg.kbinx, 1);
  dseg.lastch = c;
  return c;
}

std::int32_t openi0() {
  dseg.kbinx = 0;
  dseg.kbbufsiz = 0;
  return openi1();
}

std::int32_t conout(std::int32_t c) {
  switch (c) {
    case kFormFeed:
      text("\x1b[2J\x1b[1;1H");
      dseg.penx = 0;
      dseg.peny = 0;
      break;
    case BEL:
      above::ring_bell();
      break;
    case LF:
      putcharnow(LF);
      dseg.penx = 0;
      dseg.peny = wrap_add(dseg.peny, kCellHeight);
      break;
    default:
      putcharnow(c);
      if (c == CR) {
        dseg.penx = 0;
      } else if (c == TAB) {
        dseg.penx = wrap_add(dseg.penx & -kTabWidth, kTabWidth);
      } else if (c == BS) {
        dseg.penx = wrap_add(dseg.penx, -kCellWidth);
      } else {
        dseg.penx = wrap_add(dseg.penx, kCellWidth);
      }
      break;
  }
  return c;
}

}  // namespace fbrt
