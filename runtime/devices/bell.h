// The console's bell. Sounding it belongs to the sound subsystem, which the
// devices may not include; the layer that composes both (lifecycle/)
// defines it.
#pragma once

namespace fbrt {

// Sounds the bell and returns when it has sounded.
void ring_bell();

}  // namespace fbrt
