#include "mouse_packets.h"

#include <algorithm>

namespace fbvnc {

namespace {

// A packet carries 9-bit movements; 255 keeps both directions alike.
constexpr long kStep = 255;

// PS/2 keeps left in bit 0, right in bit 1, middle in bit 2.
std::uint8_t ps2_buttons(int rfb) {
  return static_cast<std::uint8_t>((rfb & 1) | ((rfb & 4) ? 2 : 0) | ((rfb & 2) ? 4 : 0));
}

}  // namespace

void MousePackets::pointer(int x, int y, int rfb_buttons) {
  // The first event only places the pointer: a mouse reports movements, and
  // there is none yet.
  if (placed_) {
    dx_ += x - x_;
    dy_ -= y - y_;
  }
  placed_ = true;
  x_ = x;
  y_ = y;
  buttons_ = ps2_buttons(rfb_buttons);
}

std::vector<Packet> MousePackets::take(std::size_t room) {
  std::vector<Packet> out;
  while (pending() && out.size() < room) {
    const long mx = std::clamp(dx_, -kStep, kStep);
    const long my = std::clamp(dy_, -kStep, kStep);
    dx_ -= mx;
    dy_ -= my;
    // Byte 0: the buttons, bit 3 always set, the signs of the movements.
    const auto b0 =
        static_cast<std::uint8_t>(buttons_ | 0x08 | (mx < 0 ? 0x10 : 0) | (my < 0 ? 0x20 : 0));
    out.push_back(
        Packet{b0, static_cast<std::uint8_t>(mx & 0xFF), static_cast<std::uint8_t>(my & 0xFF)});
    sent_buttons_ = buttons_;
  }
  return out;
}

}  // namespace fbvnc
