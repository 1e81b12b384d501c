// The clock's constant data: its palette table, its pictures and its menu.
// The palette and pictures are made by the generator in artwork/ at build time.
#pragma once

#include <fbrt/memory.h>

namespace tubeclock {

// 256 entries of red, green and blue, each 0..63.
extern const fbrt::Constant palette_table;
// Indexed pictures: width byte, height byte, two reserved bytes, then the
// palette indices row by row; index 0 is transparent.
extern const fbrt::Constant tube_picture;
extern const fbrt::Constant digit_pictures[10];
// Packed text: the last byte carries bit 7.
extern const fbrt::Constant menu_text;

}  // namespace tubeclock
