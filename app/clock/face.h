// The clock's variables and drawing procedures. progrm (progrm.cpp) runs them
// in order; they are apart from it so that tests can draw a face without the
// menu.
#pragma once

#include <fbrt/memory.h>

#include <cstddef>
#include <cstdint>

namespace tubeclock {

// The global frame: the application's variables as 32-bit words at the start
// of the heap, where they live for the whole run.
struct Globals {
  std::int32_t Mode;
  std::int32_t Width, Height;
  std::int32_t Shift;  // 1 draws the pictures at half size
  std::int32_t FaceWidth, FaceHeight;
  std::int32_t X0, Y0;  // the face box's top-left corner
  std::int32_t X, Y;    // where the next picture goes, before the shift
  fbrt::Addr Palette;
  fbrt::Addr Cell;
  std::int32_t I;    // counts palette registers and tubes
  std::int32_t Key;  // the character read at the menu
  fbrt::Addr Digit;  // the ten digit pictures, by numeral
};
static_assert(sizeof(Globals) == 60);
static_assert(offsetof(Globals, Digit) == 56);

// Builds the global frame at the heap pointer, with the digit table, and
// points Palette, Cell and Digit at the pictures.
void EnterGlobals();
Globals& G();

// Sets Mode, Width, Height and Shift for a menu key; false for any other key.
bool SelectMode(std::int32_t key);
void LoadPalette();
// Border, face box and the six tubes; leaves Y at the numerals' row.
void DrawFace();
// One pass of the time loop: the six numerals from one reading of the time.
void TimePass();
// The time loop: a pass, and until a key is waiting, `between_passes` (when
// there is one: the wait for the retrace of a paced clock) and the next.
void TimeLoop(std::int32_t (*between_passes)());

void DrawBox(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t colour);
void DrawPicture(std::int32_t x, std::int32_t y, fbrt::Addr picture);
void DrawTwoDigits(std::int32_t n);
void ShowTime();

}  // namespace tubeclock
