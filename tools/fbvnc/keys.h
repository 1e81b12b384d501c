// The bytes a Linux text console sends for a key, so that a program of the
// library reads a key typed into a VNC client as it reads one typed on the
// Pi's own keyboard: the console device gets the characters, the keyboard
// device the codes of its key table. Keys arrive as X keysyms, the way RFB
// carries them, each press and release with its own event.
#pragma once

#include <cstdint>
#include <string>

namespace fbvnc {

// Tracks the modifiers one client holds and turns each press into bytes.
class Keyboard {
 public:
  // What the terminal receives for this event: nothing for a release or a
  // modifier, else the key's bytes with Shift, Ctrl and Alt applied.
  std::string event(std::uint32_t keysym, bool down);

 private:
  bool shift_l_ = false, shift_r_ = false;
  bool ctrl_l_ = false, ctrl_r_ = false;
  bool alt_l_ = false, alt_r_ = false;
};

struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The bytes of one press of `keysym` with `held`, as the console's default
// keymap (Debian's and Raspberry Pi OS's) sends them; empty for a key the
// console sends nothing for.
std::string console_bytes(std::uint32_t keysym, Held held);

}  // namespace fbvnc
