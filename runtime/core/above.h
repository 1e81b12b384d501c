// What core needs from the layers above it. Core is the bottom of the
// library, just above the platform, and names no higher layer: it declares
// here what it needs, and the lifecycle layer, which composes every
// subsystem, defines it.
#pragma once

#include <cstdint>
#include <string_view>

namespace fbrt {
struct Statics;
}

namespace fbrt::above {

// Fills the parts of the static storage whose contents other layers own: the
// built-in fonts and the default palette.
void fill_statics(Statics& s);

// The error report's way to the console: bytes straight to the terminal, one
// write each, and a number in decimal through the current device.
void report_bytes(std::string_view bytes);
void report_number(std::int32_t n);

}  // namespace fbrt::above
