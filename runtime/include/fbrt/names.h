// Names for the numbers that applications pass to and get from the
// intrinsics. Every name is a compile-time constant of the type the
// intrinsics take, so `intr45(fbrt::mode::vesa_640x480x8)` costs exactly what
// `intr45(0x101)` costs. The library's own code uses the same names, so each
// number is defined here once.
#pragma once

#include <cstdint>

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
inline constexpr std::int32_t vga_320x200x8 = 0x13;
inline constexpr std::int32_t vesa_640x400x8 = 0x100;
inline constexpr std::int32_t vesa_640x480x8 = 0x101;
inline constexpr std::int32_t vesa_800x600x8 = 0x103;
inline constexpr std::int32_t vesa_1024x768x8 = 0x105;
inline constexpr std::int32_t vesa_1280x1024x8 = 0x107;
inline constexpr std::int32_t vesa_320x200x16 = 0x10E;
inline constexpr std::int32_t vesa_320x200x24 = 0x10F;
inline constexpr std::int32_t vesa_640x480x16 = 0x111;
inline constexpr std::int32_t vesa_640x480x24 = 0x112;
inline constexpr std::int32_t vesa_800x600x16 = 0x114;
inline constexpr std::int32_t vesa_800x600x24 = 0x115;
inline constexpr std::int32_t vesa_1024x768x16 = 0x117;
inline constexpr std::int32_t vesa_1024x768x24 = 0x118;
inline constexpr std::int32_t vesa_1280x1024x16 = 0x11A;
inline constexpr std::int32_t vesa_1280x1024x24 = 0x11B;
// What intr45 returns for modes 0 to 3 (the cursor-shown answer of intr88).
inline constexpr std::int32_t text_result = 104;
}  // namespace mode

// ---- Depth classes (the third argument of intr84, scrdepth after a switch)
namespace depth {
inline constexpr std::int32_t text16 = 0;    // 8-bit pixels, bit 7 of a colour XORs
inline constexpr std::int32_t indexed = 8;   // 256 colours through the palette
inline constexpr std::int32_t rgb565 = 16;   // 16-bit 5:6:5
inline constexpr std::int32_t rgb888 = 24;   // 32-bit pixels, always opaque
inline constexpr std::int32_t argb8888 = 32; // 32-bit, top byte the opacity of a blend
}  // namespace depth

}  // namespace fbrt
