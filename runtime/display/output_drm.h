// DRM/KMS devices (/dev/dri/card*): a display driven without the kernel's
// fbdev emulation, through libdrm. The library presents its emulated screen
// into dumb buffers on the CRTC of the first connected connector.
#pragma once

#include <cstddef>
#include <memory>

#include "display/output.h"

namespace fbrt::drm {

// The display of the first connected connector of the card at `path`, at
// the mode its CRTC runs (or, when no CRTC drives it, the connector's
// preferred mode), with the CRTC as found kept to be given back. Null, with
// the reason in `why`, when there is none or it cannot be used.
std::unique_ptr<display::Output> open_output(const char* path, char* why, std::size_t why_bytes);

}  // namespace fbrt::drm
