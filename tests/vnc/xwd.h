// Reading a window dump of xwd (X Window Dump, its own format: a header of
// big-endian 32-bit words, the window's name, the colours, the pixels), so
// that a test compares what a window shows with what a program drew.
#pragma once

#include <string>

#include "support/golden.h"

namespace fbrt::test {

// Reads a TrueColor dump of 24 or 32 bits a pixel; false for anything else.
bool read_xwd(const std::string& path, Image& image);

}  // namespace fbrt::test
