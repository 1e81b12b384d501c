// Core's needs from the layers above it (core/above.h), met here.
#include "core/above.h"

#include <fbrt/names.h>

#include "core/dseg.h"
#include "devices/direct.h"
#include "devices/numout.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/textdev.h"
#include "lifecycle/steps.h"
#include "system/mouse.h"
#include "system/sound.h"

namespace fbrt::above {

namespace {
// At static initialisation: this file is in every program that calls the
// library, whichever main it has.
[[maybe_unused]] const bool own_main = lifecycle::watch_for_own_main();
}  // namespace

void fill_statics(Statics& s) {
  load_fonts(s);
  build_default_palette(s.palstruc);
}

void report_bytes(std::string_view bytes) {
  for (char c : bytes) putcharnow(static_cast<unsigned char>(c));
}

void report_number(std::int32_t n) { intout(n); }

void screen_placed() { open_mouse(); }

void ring_bell() { tone(sound::on, sound::bell_duration, sound::bell_period); }

std::int32_t openi6() { return fbrt::openi6(); }
std::int32_t openo6() { return fbrt::openo6(); }
std::int32_t chin6() { return fbrt::chin6(); }
std::int32_t chout6(std::int32_t c) { return fbrt::chout6(c); }

}  // namespace fbrt::above
