// The mouse device: 3-byte PS/2 packets of every mouse, read without waiting.
#pragma once

#include <cstdint>

namespace fbrt::mouse_device {

// Opens "/dev/input/mice", or the device or FIFO that $FBRT_MOUSE_DEVICE
// names, for non-blocking reads, closing the handle the previous call
// opened. Returns the handle, or a negative value when it cannot be opened.
int open();

// One read request of up to 3 bytes into `packet`. Returns the number of
// bytes read; 0 or less when no packet was waiting or the handle is bad.
int read_packet(int fd, std::uint8_t* packet);

}  // namespace fbrt::mouse_device
