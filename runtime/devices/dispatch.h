// Device dispatch on the current device number nowdev.
#pragma once

#include <cstdint>

namespace fbrt {

std::int32_t openi();                // uses the whole of nowdev
std::int32_t openo();                // uses bits 0-7 of nowdev
std::int32_t chin();                 // whole nowdev; honours the push-back
std::int32_t chout(std::int32_t c);  // nowdev without bits 8 and 9 (the font selector)
std::int32_t close();                // whole nowdev

// chin for the readers of numbers. A number that names no device raises
// error 3 on every read and, when the error returns, gives 3, which a scan
// would skip for ever: such a read ends the number as the end of data does.
// A pushed-back character is delivered without looking at the device, so it
// is taken as it stands.
std::int32_t chin_number();

}  // namespace fbrt
