// What the lower layers need from the layers above them. Core is the bottom
// of the library, just above the platform, and the subsystems do not name
// each other: each need is declared here, and the lifecycle layer, which
// composes every subsystem, defines it. This is the one way calls go up.
#pragma once

#include <cstdint>
#include <string_view>

namespace fbrt {

struct Statics;

namespace above {

// Fills the parts of the static storage whose contents other layers own: the
// built-in fonts and the default palette.
void fill_statics(Statics& s);

// The error report's way to the console: bytes straight to the terminal, one
// write each, and a number in decimal through the current device.
void report_bytes(std::string_view bytes);
void report_number(std::int32_t n);

// A mode switch has placed its new screen: the subsystems that follow the
// screen (the mouse, reopened and centred on it) take it up.
void screen_placed();

// The console's bell: sounds it (a tone) and returns when it has sounded.
void ring_bell();

// The operations of device 6, the graphics text device, for the device
// table: the graphics layer's openi6, openo6, chin6 and chout6.
std::int32_t openi6();
std::int32_t openo6();
std::int32_t chin6();
std::int32_t chout6(std::int32_t c);

}  // namespace above

}  // namespace fbrt
