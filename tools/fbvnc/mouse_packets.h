// A VNC client's pointer as the packets of a PS/2 mouse, the way
// /dev/input/mice delivers them: RFB gives where the pointer is and which
// buttons are down; the library reads movements and buttons, 3 bytes a
// packet.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fbvnc {

using Packet = std::array<std::uint8_t, 3>;

// RFB's button mask: bit 0 left, bit 1 middle, bit 2 right (bits 3 and 4
// are the wheel, which a 3-byte packet has no room for).
class MousePackets {
 public:
  // The movement and buttons of one pointer event are kept until taken.
  void pointer(int x, int y, int rfb_buttons);
  // Up to `room` packets of what is kept: movements of at most 255 a packet
  // on each axis, the last one with the buttons held now. What does not fit
  // stays for the next call, summed with what comes meanwhile.
  std::vector<Packet> take(std::size_t room);
  bool pending() const { return dx_ != 0 || dy_ != 0 || buttons_ != sent_buttons_; }

 private:
  bool placed_ = false;
  int x_ = 0, y_ = 0;
  // Movement not yet sent: x to the right, y upward as a mouse counts it.
  long dx_ = 0, dy_ = 0;
  std::uint8_t buttons_ = 0, sent_buttons_ = 0;
};

}  // namespace fbvnc
