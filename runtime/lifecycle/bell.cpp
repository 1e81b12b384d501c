// The console's bell (devices/bell.h) as a tone of the sound subsystem.
#include "devices/bell.h"

#include <fbrt/names.h>

#include "system/sound.h"

namespace fbrt {

void ring_bell() { tone(sound::on, sound::bell_duration, sound::bell_period); }

}  // namespace fbrt
