// Direct terminal output: straight to standard output, one byte per write,
// bypassing the devices and nowdev.
#pragma once

#include <fbrt/memory.h>

#include <cstdint>

namespace fbrt {

std::int32_t putcharnow(std::int32_t c);
void text(const char* zero_terminated);
void crlf();

inline constexpr const char* noblank = "\x1b[9;0]";
inline constexpr const char* doblank = "\x1b[9;30]";

}  // namespace fbrt
