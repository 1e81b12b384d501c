// A framebuffer VNC server of the usual kind, for the comparison: it knows
// nothing of the frames drawn, so it compares the whole screen with its
// copy at a fixed rate and sends the rows that changed.
#pragma once

#include <cstdint>
#include <string>

namespace vnc_bench {

// Serves the virtual framebuffer file `fb` (a 32-bit KMS-like one) on
// 127.0.0.1:`port`, comparing it `per_second` times a second, until killed.
[[noreturn]] void run_poller(const std::string& fb, std::uint16_t port, int per_second);

}  // namespace vnc_bench
