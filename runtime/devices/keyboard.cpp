#include "devices/keyboard.h"

#include <fbrt/intrinsics.h>

#include <utility>

#include "core/dseg.h"
#include "core/host_state.h"
#include "core/leaving.h"
#include "devices/devices.h"
#include "devices/keycodes.h"
#include "platform/terminal.h"

namespace fbrt {

std::int32_t readstd() {
  if (host.held_byte >= 0) {
    host.input_ended = false;
    return std::exchange(host.held_byte, -1);
  }
  std::uint8_t c = 0;
  host.input_ended = !terminal::read_byte(c);
  return host.input_ended ? 0 : c;
}

bool stdin_ended() { return host.input_ended; }

std::int32_t read_key_byte() {
  const std::int32_t c = readstd();
  return c == DEL ? BS : c;
}

namespace {

// The bytes on standard input not read yet: the terminal's and a held one.
std::int32_t bytes_waiting() { return terminal::bytes_waiting() + (host.held_byte >= 0 ? 1 : 0); }

}  // namespace

std::int32_t getscan() {
  EscapeSequence sequence;
  while (!sequence.ended() && bytes_waiting() > 0) {
    const std::int32_t c = readstd();
    if (!sequence.take(static_cast<std::uint8_t>(c))) host.held_byte = c;
  }
  return sequence.code();
}

bool key_waiting() { return dseg.scancode != 0 || bytes_waiting() > 0; }

namespace {

constexpr std::int32_t kPause = key::pause;

// A key as both raw readers take it: a byte, or for an ESC with more bytes
// waiting behind it the code of the sequence they begin (0 when it is not in the
// table). An ESC with nothing behind it is the Esc key itself; the console
// sends a key's whole sequence at once, so more waiting bytes mean a
// sequence.
struct RawKey {
  bool sequence = false;
  std::int32_t value = 0;
};

RawKey read_raw_key() {
  const std::int32_t c = read_key_byte();
  if (c == ESC && bytes_waiting() > 0) return {true, getscan()};
  return {false, c};
}

}  // namespace

// A special key is delivered in two reads: 0, then its code.
std::int32_t chin1() {
  if (dseg.scancode != 0) {
    const std::int32_t code = dseg.scancode;
    dseg.scancode = 0;
    return code;
  }
  const RawKey key = read_raw_key();
  std::int32_t c = 0;
  if (key.sequence)
    dseg.scancode = key.value;
  else
    c = key.value == 0 ? end_of_data : key.value;
  dseg.lastch = c;
  if (c == CTRL_C) {
    if (dseg.ctcflag == 0) abandon(3);
    dseg.cinflag = -1;
  }
  if (c == 0 && dseg.scancode == kPause) {
    // Pause holds the program until the next key, which is swallowed.
    dseg.scancode = 0;
    chin1();
    dseg.scancode = 0;
  }
  return c;
}

std::int32_t openi1() {
  dseg.scancode = 0;
  while (key_waiting()) {
    readstd();
    if (stdin_ended()) break;
  }
  return 0;
}

}  // namespace fbrt

extern "C" {

std::int32_t intr33() { return fbrt::key_waiting() ? -1 : 0; }

std::int32_t intr89() {
  const fbrt::RawKey key = fbrt::read_raw_key();
  const std::int32_t c = key.sequence ? -key.value : key.value;
  if (c == -fbrt::kPause) {
    intr89();
    return 0;
  }
  return c;
}

void intr75(std::int32_t flag) { fbrt::dseg.ctcflag = flag != 0 ? -1 : 0; }

std::int32_t intr76() {
  const std::int32_t flag = fbrt::dseg.cinflag;
  fbrt::dseg.cinflag = 0;
  return flag;
}

// Bits 0-3 Shift, AltGr, Control, Alt from the console's shift state; the
// lock flags (current in bits 0-2, defaults in 4-6) moved up by four bits.
std::int32_t intr93() {
  std::int32_t shift = 6;  // TIOCLINUX subcode: report the shift state
  std::int32_t locks = 0;
  fbrt::terminal::linux_console_request(shift);
  fbrt::terminal::keyboard_lock_flags(locks);
  return shift | (locks << 4);
}

std::int32_t intr96(std::int32_t c) {
  fbrt::terminal::insert_input(static_cast<std::uint8_t>(c));
  return c;
}

}  // extern "C"
