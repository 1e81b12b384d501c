// The operations of each character device, as installed in the device table.
// Open and close operations return nothing useful (the do-nothing entry
// returns the end-of-data character); character input returns the character.
#pragma once

#include <cstdint>

namespace fbrt {

std::int32_t dumio();
std::int32_t dumout(std::int32_t c);

// Device 0, console (edited lines) and device 1, keyboard (raw keys).
std::int32_t openi0();
std::int32_t chin0();
std::int32_t openi1();
std::int32_t chin1();
std::int32_t conout(std::int32_t c);

// Device 3, files.
std::int32_t openi3();
std::int32_t openo3();
std::int32_t chin3();
std::int32_t chout3(std::int32_t c);
std::int32_t close3();

// Device 6, graphics text, is the graphics layer's (graphics/textdev.h);
// the device table reaches it through core/above.h.

// Device 8, string buffer.
std::int32_t psopni();
std::int32_t psopno();
std::int32_t psin();
std::int32_t psout(std::int32_t c);

}  // namespace fbrt
