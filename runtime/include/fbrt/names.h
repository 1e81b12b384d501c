// Names for the numbers that applications pass to and get from the
// intrinsics. Every name is a compile-time constant of the type the
// intrinsics take, so `intr45(fbrt::mode::vesa_640x480x8)` costs exactly what
// `intr45(0x101)` costs. The library's own code uses the same names, so each
// number is defined here once.
#pragma once

#include <cstdint>
#include <string_view>

namespace fbrt {

// ---- Character devices (the device argument of intr7, intr8, intr12, ...)
namespace device {
inline constexpr std::int32_t console = 0;        // the terminal, edited lines
inline constexpr std::int32_t keyboard = 1;       // the terminal, raw keys
inline constexpr std::int32_t file = 3;           // files attached with intr24
inline constexpr std::int32_t graphics_text = 6;  // text drawn into the framebuffer
inline constexpr std::int32_t string_buffer = 8;  // the in-memory string buffer
// Device numbers run from 0 to count - 1; 2, 4, 5 and 7 do nothing.
inline constexpr std::int32_t count = 9;
}  // namespace device

// The character a device delivers at the end of its input (Ctrl-Z), and what
// the operations a device lacks return.
inline constexpr std::int32_t end_of_data = 26;

// ---- Run-time errors (what intr22 returns) and their trap bits (intr17)
namespace err {
enum Number : std::int32_t {
  none = 0,
  div_by_zero = 1,
  out_of_memory = 2,
  io = 3,
  bad_opcode = 4,
  bad_intrinsic = 5,
  real_div_by_zero = 6,
  overflow = 7,
  underflow = 8,
  fix_overflow = 9,
  sqrt_negative = 10,
  log_not_positive = 11,
  exp_overflow = 12,
  real_overflow = 13,
  atan2_zero = 14,
  video_mode = 15,
};
inline constexpr std::int32_t count = 15;

// The bit of the trap mask that makes error n abandon the application:
// intr17(~fbrt::err::trap(fbrt::err::io)) lets I/O errors return.
constexpr std::int32_t trap(Number n) {
  return static_cast<std::int32_t>(std::uint32_t{1} << (n - 1));
}
inline constexpr std::int32_t trap_all = -1;  // every error aborts (the start-up mask)
inline constexpr std::int32_t trap_none = 0;  // every error returns its fallback
}  // namespace err

// ---- Video modes (intr45)
namespace mode {
inline constexpr std::int32_t text = 3;  // back to the start-up screen, cursor shown
// 16 colours (depth class 0): 8-bit pixels, text colours from attribute nibbles.
inline constexpr std::int32_t vga_640x480x4 = 0x12;
inline constexpr std::int32_t vesa_800x600x4 = 0x102;
inline constexpr std::int32_t vesa_1024x768x4 = 0x104;
inline constexpr std::int32_t vesa_1280x1024x4 = 0x106;
// 256 colours through the palette (depth class 8).
inline constexpr std::int32_t vga_320x200x8 = 0x13;
inline constexpr std::int32_t vesa_640x400x8 = 0x100;
inline constexpr std::int32_t vesa_640x480x8 = 0x101;
inline constexpr std::int32_t vesa_800x600x8 = 0x103;
inline constexpr std::int32_t vesa_1024x768x8 = 0x105;
inline constexpr std::int32_t vesa_1280x1024x8 = 0x107;
// 5:6:5 colour (depth class 16).
inline constexpr std::int32_t vesa_320x200x16 = 0x10E;
inline constexpr std::int32_t vesa_640x480x16 = 0x111;
inline constexpr std::int32_t vesa_800x600x16 = 0x114;
inline constexpr std::int32_t vesa_1024x768x16 = 0x117;
inline constexpr std::int32_t vesa_1280x1024x16 = 0x11A;
// 0xRRGGBB in 32-bit pixels (depth class 24).
inline constexpr std::int32_t vesa_320x200x24 = 0x10F;
inline constexpr std::int32_t vesa_640x480x24 = 0x112;
inline constexpr std::int32_t vesa_800x600x24 = 0x115;
inline constexpr std::int32_t vesa_1024x768x24 = 0x118;
inline constexpr std::int32_t vesa_1280x1024x24 = 0x11B;
// The table's other numbers, older BIOS modes and the 15-bit VESA ones, each
// drawn as a screen of the geometry and class given after it.
inline constexpr std::int32_t text_40x25_grey = 0x0;      // 320x200, class 0
inline constexpr std::int32_t text_40x25 = 0x1;           // 320x200, class 0
inline constexpr std::int32_t text_80x25_grey = 0x2;      // 1280x720, class 16
inline constexpr std::int32_t cga_320x200x2 = 0x4;        // 320x200, class 0
inline constexpr std::int32_t cga_320x200x2_grey = 0x5;   // 320x200, class 0
inline constexpr std::int32_t cga_640x200x1 = 0x6;        // 640x200, class 0
inline constexpr std::int32_t text_80x25_mono = 0x7;      // 1280x720, class 0
inline constexpr std::int32_t ega_320x200x4 = 0xD;        // 320x200, class 0
inline constexpr std::int32_t ega_640x200x4 = 0xE;        // 640x200, class 0
inline constexpr std::int32_t ega_640x350x1 = 0xF;        // 640x350, class 0
inline constexpr std::int32_t ega_640x350x4 = 0x10;       // 640x350, class 0
inline constexpr std::int32_t vga_640x480x1 = 0x11;       // 640x480, class 0
inline constexpr std::int32_t svga_800x600x4 = 0x6A;      // 800x600, class 0
inline constexpr std::int32_t vesa_320x200x15 = 0x10D;    // 320x200, class 16
inline constexpr std::int32_t vesa_640x480x15 = 0x110;    // 640x480, class 16
inline constexpr std::int32_t vesa_800x600x15 = 0x113;    // 800x600, class 16
inline constexpr std::int32_t vesa_1024x768x15 = 0x116;   // 1024x768, class 16
inline constexpr std::int32_t vesa_1280x1024x15 = 0x119;  // 1280x1024, class 16
// Every other number gets the table's last row: 640x480, class 8.
inline constexpr std::int32_t fallback = -1;
// What intr45 returns for modes 0 to 3 (the cursor-shown answer of intr88).
inline constexpr std::int32_t text_result = 104;
}  // namespace mode

// ---- Depth classes (the third argument of intr84, scrdepth after a switch)
namespace depth {
inline constexpr std::int32_t text16 = 0;     // 8-bit pixels, bit 7 of a colour XORs
inline constexpr std::int32_t indexed = 8;    // 256 colours through the palette
inline constexpr std::int32_t rgb565 = 16;    // 16-bit 5:6:5
inline constexpr std::int32_t rgb888 = 24;    // 32-bit pixels, always opaque
inline constexpr std::int32_t argb8888 = 32;  // 32-bit, top byte the opacity of a blend
}  // namespace depth

// ---- Characters that devices deliver and act on
namespace ch {
inline constexpr std::int32_t ctrl_c = 3;     // ends the application unless intr75 says otherwise
inline constexpr std::int32_t bell = 7;       // to device 0 or 1: sounds the bell tone
inline constexpr std::int32_t backspace = 8;  // the Backspace and Delete keys both read as 8
inline constexpr std::int32_t tab = 9;
inline constexpr std::int32_t line_feed = 10;
inline constexpr std::int32_t form_feed = 12;  // to device 0 or 1: clears the terminal
inline constexpr std::int32_t enter = 13;      // the Enter key, carriage return
inline constexpr std::int32_t escape = 27;     // the Esc key on its own
}  // namespace ch

// ---- Special keys (device 1 and intr89)
// Device 1 delivers a special key as two reads: 0, then the key's code.
// intr89 delivers it in one read as the code negated (-key::up). Codes are
// those of a PC keyboard; the Linux text console's escape sequences for them
// are decoded by the library.
namespace key {
inline constexpr std::int32_t f1 = 59;
inline constexpr std::int32_t f2 = 60;
inline constexpr std::int32_t f3 = 61;
inline constexpr std::int32_t f4 = 62;
inline constexpr std::int32_t f5 = 63;
inline constexpr std::int32_t f6 = 64;
inline constexpr std::int32_t f7 = 65;
inline constexpr std::int32_t f8 = 66;
inline constexpr std::int32_t f9 = 67;
inline constexpr std::int32_t f10 = 68;
// Pause is never delivered as a code: it waits for one more key, swallows
// it, and the read gives 0.
inline constexpr std::int32_t pause = 69;
inline constexpr std::int32_t home = 71;
inline constexpr std::int32_t up = 72;
inline constexpr std::int32_t page_up = 73;
inline constexpr std::int32_t left = 75;
inline constexpr std::int32_t keypad_5 = 76;
inline constexpr std::int32_t right = 77;
inline constexpr std::int32_t end = 79;
inline constexpr std::int32_t down = 80;
inline constexpr std::int32_t page_down = 81;
inline constexpr std::int32_t insert = 82;
inline constexpr std::int32_t del = 83;
inline constexpr std::int32_t shift_f1 = 84;
inline constexpr std::int32_t shift_f2 = 85;
inline constexpr std::int32_t shift_f3 = 86;
inline constexpr std::int32_t shift_f4 = 87;
inline constexpr std::int32_t shift_f5 = 88;
inline constexpr std::int32_t shift_f6 = 89;
inline constexpr std::int32_t shift_f7 = 90;
inline constexpr std::int32_t shift_f8 = 91;

// Alt with a lower-case letter: the PC code of the letter's key, which
// follows the keyboard's rows (q is 16, a is 30, z is 44). 0 for any other
// character, upper-case letters included.
constexpr std::int32_t alt(char letter) {
  constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::int32_t first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(letter);
    if (at != std::string_view::npos) return first[r] + static_cast<std::int32_t>(at);
  }
  return 0;
}
}  // namespace key

// ---- Text drawn into the framebuffer (device 6)
// Bits 8 and 9 of the device number choose the font of the characters
// written: intr8(fbrt::device::graphics_text | fbrt::font::small, 'A').
namespace font {
inline constexpr std::int32_t by_height = 0 << 8;  // 8x8 up to 200 rows, 8x14 up to 352, else 8x16
inline constexpr std::int32_t small = 1 << 8;      // 8x8
inline constexpr std::int32_t medium = 2 << 8;     // 8x14
// intr91's argument: which built-in font to hand out.
inline constexpr std::int32_t builtin_8x16 = 0;
inline constexpr std::int32_t builtin_8x8 = 1;
inline constexpr std::int32_t builtin_8x14 = 2;
}  // namespace font

// What intr70's window does at its edges (its fifth argument).
namespace windmode {
inline constexpr std::int32_t scroll = 0;   // wraps to the next row; scrolls at the bottom
inline constexpr std::int32_t wrap = 1;     // back to the first column, and to the first row
inline constexpr std::int32_t clip = 2;     // drops what falls outside
inline constexpr std::int32_t overrun = 3;  // wraps, but goes on drawing below the window
}  // namespace windmode

// ---- Colours
// The 16 standard colours: registers 0 to 15 of the default palette, and the
// colour numbers of text attributes at depth classes 0 and 16.
namespace colour {
inline constexpr std::int32_t black = 0;
inline constexpr std::int32_t blue = 1;
inline constexpr std::int32_t green = 2;
inline constexpr std::int32_t cyan = 3;
inline constexpr std::int32_t red = 4;
inline constexpr std::int32_t magenta = 5;
inline constexpr std::int32_t brown = 6;
inline constexpr std::int32_t light_grey = 7;
inline constexpr std::int32_t dark_grey = 8;
inline constexpr std::int32_t light_blue = 9;
inline constexpr std::int32_t light_green = 10;
inline constexpr std::int32_t light_cyan = 11;
inline constexpr std::int32_t light_red = 12;
inline constexpr std::int32_t light_magenta = 13;
inline constexpr std::int32_t yellow = 14;
inline constexpr std::int32_t white = 15;

// The rest of the default palette: a grey ramp from black (grey(0)) to white
// (grey(15)) in registers 16 to 31; nine blocks of 24 colours that walk the
// colour wheel in registers 32 to 247; black in 248 to 255.
constexpr std::int32_t grey(std::int32_t level) { return 16 + level; }
// Blocks 0 to 2 are bright (full, lighter, palest), 3 to 5 the same at
// less than half the brightness, 6 to 8 darker still.
constexpr std::int32_t wheel(std::int32_t block, std::int32_t hue) { return 32 + 24 * block + hue; }
namespace hue {  // the second argument of wheel()
inline constexpr std::int32_t blue = 0;
inline constexpr std::int32_t magenta = 4;
inline constexpr std::int32_t red = 8;
inline constexpr std::int32_t yellow = 12;
inline constexpr std::int32_t green = 16;
inline constexpr std::int32_t cyan = 20;
}  // namespace hue
inline constexpr std::int32_t pointer_fill = grey(15);  // the mouse pointer's fill at 8 bits

// Colour values at the direct depth classes, from 8-bit levels: 5:6:5 at
// class 16, 0xRRGGBB at class 24, 0xAARRGGBB at class 32 (AA the opacity).
constexpr std::int32_t rgb565(std::int32_t r, std::int32_t g, std::int32_t b) {
  return (r >> 3 & 31) << 11 | (g >> 2 & 63) << 5 | (b >> 3 & 31);
}
constexpr std::int32_t rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
constexpr std::int32_t argb(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a & 255) << 24) | rgb(r, g, b);
}
// At class 0 a colour with this bit set is combined with the screen by
// exclusive-or, so drawing it twice puts the screen back.
inline constexpr std::int32_t xor_bit = 0x80;
}  // namespace colour

// Text attributes (intr69, intr72): a foreground and a background colour.
namespace attr {
// Classes 0 and 16: two of the 16 standard colours, the old text-attribute form.
constexpr std::int32_t make16(std::int32_t foreground, std::int32_t background) {
  return (background & 15) << 4 | (foreground & 15);
}
// Class 8: two of the 256 palette registers.
constexpr std::int32_t make256(std::int32_t foreground, std::int32_t background) {
  return (background & 255) << 8 | (foreground & 255);
}
// Classes 24 and 32 take the foreground colour value itself, on a
// background of 0 (which at class 32 is transparent).
inline constexpr std::int32_t normal = 7;  // light grey on black: every mode switch to classes 0-16
inline constexpr std::int32_t normal_direct =
    static_cast<std::int32_t>(0xFFAAAAAAu);  // opaque light grey: switches to 24 and 32
}  // namespace attr

// ---- Tones (intr39)
namespace sound {
inline constexpr std::int32_t off = 0;          // volume: only wait for the duration
inline constexpr std::int32_t on = 1;           // volume: full amplitude
inline constexpr std::int32_t tick_us = 54925;  // the unit of a duration (18.2 a second)
// The pitch is a divisor: the tone is 1191584 / period Hz at a power of two
// and up to 12.5 % above that in between. Other periods are silent.
inline constexpr std::int32_t period_clock_hz = 1191584;
inline constexpr std::int32_t lowest_period = 64;
inline constexpr std::int32_t highest_period = 64062;
// The bell that BEL sounds on devices 0 and 1: 1164 Hz for two ticks.
inline constexpr std::int32_t bell_duration = 2;
inline constexpr std::int32_t bell_period = 1024;
}  // namespace sound

// ---- Mouse (the buttons word of the mouse record)
namespace button {
inline constexpr std::int32_t left = 1;
inline constexpr std::int32_t right = 2;
inline constexpr std::int32_t middle = 4;
}  // namespace button

}  // namespace fbrt
