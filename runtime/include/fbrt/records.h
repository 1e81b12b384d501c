// The records that intrinsics hand out by address, as structs. The library
// keeps each one in its run-state record and overwrites it at the next call,
// so each accessor returns a copy of the record as it is now: a few words
// copied, nothing else. The layouts are the ones applications have always
// read by position (peek32(intr97() + 16) is the pen's x); the static_asserts
// hold them there.
#pragma once

#include <fbrt/intrinsics.h>
#include <fbrt/memory.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbrt {

// intr97: the screen's geometry. After a mode switch width and height are the
// mode's, drawable_height is twice the height (both display pages) and
// depth is the depth class; after start-up they are the console's own.
struct ScreenRecord {
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;
  Addr framebuf;  // page 0's first pixel; page 1 follows it
  std::int32_t pen_x;
  std::int32_t pen_y;
  std::int32_t start_width;  // the start-up screen, which mode 3 puts back
  std::int32_t start_height;
  std::int32_t start_depth;
  std::int32_t drawable_height;  // rows that drawing accepts
  std::int32_t bytes_per_line;
};
static_assert(sizeof(ScreenRecord) == 11 * 4);
static_assert(offsetof(ScreenRecord, framebuf) == 12);
static_assert(offsetof(ScreenRecord, pen_x) == 16);
static_assert(offsetof(ScreenRecord, start_width) == 24);
static_assert(offsetof(ScreenRecord, drawable_height) == 36);
static_assert(offsetof(ScreenRecord, bytes_per_line) == 40);

// intr95: local date and time, one byte each, from one reading of the clock.
struct DateTime {
  std::uint8_t year;        // years since 1900, low 8 bits (124 is 2024)
  std::uint8_t month;       // 1 to 12
  std::uint8_t day;         // 1 to 31
  std::uint8_t hour;        // 0 to 23
  std::uint8_t minute;      // 0 to 59
  std::uint8_t second;      // 0 to 60 (a leap second)
  std::uint8_t hundredths;  // 0 to 99
  std::uint8_t weekday;     // 0 Sunday to 6 Saturday
};
static_assert(sizeof(DateTime) == 8);
static_assert(offsetof(DateTime, hour) == 3);
static_assert(offsetof(DateTime, hundredths) == 6);
static_assert(offsetof(DateTime, weekday) == 7);

// intr86: the mouse position, clamped to 0..width and 0..height, y counted
// down from the top as screen rows; buttons as fbrt::button bits.
struct MouseRecord {
  std::int32_t x;
  std::int32_t y;
  std::int32_t buttons;
};
static_assert(sizeof(MouseRecord) == 12);
static_assert(offsetof(MouseRecord, buttons) == 8);

// intr87: the mouse's movement since the previous intr87, y upward.
struct MovementRecord {
  std::int32_t dx;
  std::int32_t dy;
};
static_assert(sizeof(MovementRecord) == 8);
static_assert(offsetof(MovementRecord, dy) == 4);

// What intr99 hands the framebuffer device: the leading eight fields of the
// kernel's fb_var_screeninfo, in its order. A mode switch sets them to the
// mode's geometry with the offsets 0; intr99 sets yoffset to the page shown.
struct PanRecord {
  std::uint32_t xres;
  std::uint32_t yres;
  std::uint32_t xres_virtual;
  std::uint32_t yres_virtual;
  std::uint32_t xoffset;
  std::uint32_t yoffset;
  std::uint32_t bits_per_pixel;
  std::uint32_t grayscale;
};
static_assert(sizeof(PanRecord) == 8 * 4);
static_assert(offsetof(PanRecord, yoffset) == 20);

// No intrinsic hands out the pan record; it lies at this distance after the
// start of the screen record in the run-state record.
inline constexpr Addr pan_record_offset = 220;

template <class Record>
Record read_record(Addr at) noexcept {
  Record r;
  std::memcpy(&r, ptr(at), sizeof r);
  return r;
}

inline ScreenRecord screen_record() { return read_record<ScreenRecord>(intr97()); }
// Each of these reads the clock or the mouse first, as its intrinsic does.
inline DateTime date_time() { return read_record<DateTime>(intr95()); }
inline MouseRecord mouse_record() { return read_record<MouseRecord>(intr86()); }
inline MovementRecord movement_record() { return read_record<MovementRecord>(intr87()); }
inline PanRecord pan_record() { return read_record<PanRecord>(intr97() + pan_record_offset); }

}  // namespace fbrt
