// Device dispatch on the current device number nowdev.
#pragma once

#include <cstdint>

namespace fbrt {

std::int32_t openi();  // uses the whole of nowdev
std::int32_t openo();  // uses bits 0-7 of nowdev
std::int32_t chin();   // whole nowdev; honours the push-back
std::int32_t chout(std::int32_t c);  // nowdev without bits 8 and 9 (the font selector)
std::int32_t close();  // whole nowdev

}  // namespace fbrt
