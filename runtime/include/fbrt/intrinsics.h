// The intrinsics: the numbered operations that applications call. The guide
// (docs/guide.md) explains them at length; in short:
//
// - A program provides progrm() with C linkage; libfbrt_main provides main.
//   Link both: pkg-config fbrt, or fbrt_program() from find_package(fbrt).
//   fbrt::fbrt alone has no main.
// - Addresses are 32-bit application addresses (fbrt::Addr, memory.h), not
//   pointers: texts and pictures are fbrt::Constant objects at namespace
//   scope (one inside a function is made too late and has address 0), and
//   memory the program writes comes from intr3 (the heap) or intr73.
// - Devices: 0 console (an edited line, handed out after Enter), 1 keyboard
//   (raw keys; a special key reads as 0, then its code), 3 files (open the
//   file with intr29, attach it with intr24, open device 3 with intr13 or
//   intr14, close it with intr15 to write the last block), 6 text drawn into
//   the framebuffer, 8 a string buffer holding the command-line words. Every
//   device reads 26 at its end. Names: fbrt::device, fbrt::key, fbrt::ch.
// - intr45 sets a video mode (fbrt::mode) with two pages; colours depend on
//   its depth class (fbrt::depth, fbrt::colour); device 6 writes in a window
//   (intr70, fbrt::windmode) with an attribute (intr69, fbrt::attr).
// - Records handed out by address (screen, date and time, mouse) are structs
//   with accessors in records.h, included at the end of this header.
// - Integers are 32-bit two's complement and wrap; reals are IEEE 754
//   doubles. A failing operation raises a numbered run-time error (fbrt::err):
//   with its bit in the trap mask set (the default) the application is
//   abandoned, the error is reported on standard output at the end and the
//   process exits with the error number; with the bit clear the operation
//   returns the fallback given here.
// - intr16, intr6, Ctrl-C and trapped errors leave the application by
//   throwing through its frames: destructors run, a catch (...) must rethrow,
//   and builds without exceptions are not supported. The exit status is what
//   progrm returns (104 from a final intr45(3)), intr16's argument, 3 after
//   Ctrl-C, or the number of the error.
//
// The numbers 28, 30, 31, 34 to 38, 64 to 68 and 80 have no operation.
#pragma once

#include <fbrt/memory.h>
#include <fbrt/names.h>

#include <cstdint>
#include <initializer_list>

namespace fbrt {
// Eight bytes that carry the address of a vector of reals: the address in the
// low word, 0x3FF00000 in the high word.
using RealSlot = std::uint64_t;
}  // namespace fbrt

extern "C" {

using fbrt_i32 = std::int32_t;
using fbrt_addr = fbrt::Addr;

// The application entry, provided by the application. Its result is the exit
// status of the process.
fbrt_i32 progrm();

// Optional, provided by an application that has options of its own: the
// library calls it with main's arguments before it starts (before raw mode,
// the framebuffer, the mouse or anything else is switched), once per process.
// Returning -1 (any negative value) starts the library and progrm as usual;
// any other value ends the process at once with it as the exit status, the
// terminal as it was. Define it with C linkage in the program's own sources:
// the library's reference to it is weak and does not pull it out of a static
// library.
fbrt_i32 progopt(fbrt_i32 argc, char** argv);

// ---- Run state, start-up and shutdown
[[noreturn]] void intr6();                  // restart: rerunf := -1, per-start steps again
[[noreturn]] void intr16(fbrt_i32 result);  // abort: shut down with this result
fbrt_i32 intr19();                          // the rerun flag: 0 at first start, -1 after intr6
void intr25(fbrt_i32 value);                // sets the rerun flag

// ---- Run-time errors
void intr17(fbrt_i32 mask);  // trap mask: bit n-1 set makes error n abort
fbrt_i32 intr22();           // the last error number (0: none), then clears it

// ---- Integer arithmetic and random numbers
fbrt_i32 sdivx(fbrt_i32 dividend,
               fbrt_i32 divisor);  // quotient toward zero; remainder kept
                                   // for intr2. Error 1 on divisor 0: quotient +-2147483647
fbrt_i32 intr0(fbrt_i32 x);        // absolute value (-2147483648 stays)
fbrt_i32 intr1(fbrt_i32 n);        // random 0..n-1; 0 resets the seed; n<0 re-seeds from clock
fbrt_i32 intr2();                  // remainder of the last signed division
fbrt_i32 intr4(fbrt_i32 x);        // exchanges the two bytes of each 16-bit half
fbrt_i32 intr5(fbrt_i32 x);        // low byte as a signed number
void intr79(fbrt_i32 seed);        // sets the seed (0 stores 1073741824)

// ---- Heap, reservations and arrays
// Reserves n bytes (rounded up to 4) and returns their address. Error 2 when
// the heap would reach its limit, or would move below its start; then 0 is
// returned and the heap pointer stays where it was.
fbrt_addr intr3(fbrt_i32 n);
fbrt_i32 intr18();         // bytes left on the heap
fbrt_addr intr20();        // the heap pointer
void intr21(fbrt_addr p);  // sets the heap pointer (gives back all taken since p)
// Creates an array of `ndims` dimensions with the sizes sizes[0] (outermost)
// to sizes[ndims-1] during a procedure entry; the array variable lies at byte
// `varpos` of the frame being built (from baseary). Size code 1: bytes, 8:
// reals (8-byte slots), other: 4-byte words. Stores and returns the address of
// the outermost vector. Error 2 when the heap would reach its limit or a size
// overflows: then 0 is returned, stored in the variable, and the heap pointer
// stays where it was.
fbrt_addr mkarray(const fbrt_i32* sizes, fbrt_i32 ndims, fbrt_i32 sizecode, fbrt_i32 varpos);
fbrt_addr intr73(fbrt_i32 n);  // system block of n bytes; error 2 and 0 if refused
void intr74(fbrt_addr block);  // gives a system block back (0 or unknown: nothing)

// ---- Device dispatch and character intrinsics (devices 0 to 8; error 3 above 8)
// Reads a character; 3 after error 3. On device 0 a read that finds standard
// input at its end (a closed pipe) ends the line at once: the characters
// already typed on it are kept and followed by 26, the end-of-data character;
// later reads meet the end again and get 26 at once instead of waiting.
fbrt_i32 intr7(fbrt_i32 device);
void intr8(fbrt_i32 device, fbrt_i32 ch);       // writes a character
void intr9(fbrt_i32 device);                    // writes CR, LF
void intr12(fbrt_i32 device, fbrt_addr text);   // writes packed text (last byte has bit 7)
void intr255(fbrt_i32 device, fbrt_addr text);  // writes zero-terminated text
void intr12a(fbrt_i32 device, fbrt_addr text);  // the same entry as intr255
void intr12b(fbrt_addr text);                   // zero-terminated text to the current device
void intr13(fbrt_i32 device);                   // opens for input
void intr14(fbrt_i32 device);                   // opens for output
void intr15(fbrt_i32 device);                   // closes
void intr83();  // push-back: the next read returns the last character

// ---- Console and keyboard
void intr23(fbrt_i32 column, fbrt_i32 row);  // moves the terminal cursor and the pen
fbrt_i32 intr33();                           // -1 if a key is waiting, else 0; reads nothing
void intr75(fbrt_i32 flag);                  // Ctrl-C policy: 0 aborts, non-zero delivers 3
fbrt_i32 intr76();                           // -1 once a Ctrl-C was delivered; clears it
fbrt_i32 intr88(fbrt_i32 flag);              // shows (non-zero) or hides the cursor; 104 or 108
fbrt_i32 intr89();                           // one raw key; -code for a special key
fbrt_i32 intr93();                           // shift and lock state
fbrt_i32 intr96(fbrt_i32 ch);                // inserts ch into the terminal's input; returns ch

// ---- Integer and hex conversions
fbrt_i32 intr10(fbrt_i32 device);              // reads a signed decimal integer
void intr11(fbrt_i32 device, fbrt_i32 value);  // writes a signed decimal integer
fbrt_i32 intr26(fbrt_i32 device);              // reads up to 8 hex digits
void intr27(fbrt_i32 device, fbrt_i32 value);  // writes 8 upper-case hex digits

// ---- Files
// Opens a file: mode 0 for reading, 1 created for writing (0666 less the
// umask). The name (packed or zero-terminated text) skips leading spaces and
// ends before a control character, space, DEL or comma, or after a character
// with bit 7 set; more than 255 characters is refused. -1 and error 3 on failure.
fbrt_i32 intr29(fbrt_addr name, fbrt_i32 mode);
// Attaches a handle to device 3 (both sides read and write descriptor 0 until
// then): 'i'/'I' input, 'o'/'O' output; upper case buffers through 1024 bytes,
// and a refill never asks for more. End of file reads 26 without an error; a
// failing read gives 26 and raises error 3, in both modes.
void intr24(fbrt_i32 handle, fbrt_i32 mode);
void intr32(fbrt_i32 handle);  // closes a handle; error 3 on failure

// ---- Framebuffer and video modes
fbrt_i32 intr45(fbrt_i32 mode);  // sets a video mode; 104 for modes 0-3, else the mode
void intr84(fbrt_i32 width, fbrt_i32 height, fbrt_i32 depth);  // sets a geometry
fbrt_addr intr97();                                            // address of the screen record
fbrt_i32 intr98();               // waits for the vertical retrace; 0 or -1
fbrt_i32 intr99(fbrt_i32 page);  // shows page 0 or 1; 0 or -1

// ---- Pixels, lines and clearing
void intr40();                                         // clears page 0; pen to (0, 0)
void intr41(fbrt_i32 x, fbrt_i32 y, fbrt_i32 colour);  // sets a pixel; pen to (x, y)
void intr42(fbrt_i32 x, fbrt_i32 y, fbrt_i32 colour);  // line from the pen to (x, y)
void intr43(fbrt_i32 x, fbrt_i32 y);                   // moves the pen
fbrt_i32 intr44(fbrt_i32 x, fbrt_i32 y);               // reads a pixel; 0 outside

// ---- Palette
fbrt_i32 intr90(fbrt_i32 reg, fbrt_i32 red, fbrt_i32 green,
                fbrt_i32 blue);  // sets a register; 0 or -1

// ---- Graphics text device and windows
void intr69(fbrt_i32 attribute);  // sets the text attribute
void intr70(fbrt_i32 x0, fbrt_i32 y0, fbrt_i32 x1, fbrt_i32 y1, fbrt_i32 mode,
            fbrt_i32 clear);                   // sets the text window (cells)
void intr71(fbrt_i32 device, fbrt_addr text);  // writes text up to a 0 or 0xA0 byte
void intr72(fbrt_i32 column0, fbrt_i32 row0, fbrt_i32 column1, fbrt_i32 row1,
            fbrt_i32 attribute);  // recolours a rectangle of cells

// ---- Fonts
fbrt_addr intr91(fbrt_i32 n);                  // built-in font: <=0 8x16, 1 8x8, >=2 8x14
void intr92(fbrt_i32 height, fbrt_addr font);  // installs a large font

// ---- Block copy
void intr81(fbrt_i32 x, fbrt_i32 y, fbrt_i32 width, fbrt_i32 height, fbrt_addr picture,
            fbrt_i32 ignored);  // copies a picture onto the screen, clipped to it

// ---- Time and delays
fbrt_i32 intr82();                       // microsecond clock, wrapping modulo 2^32
fbrt_i32 intr94(fbrt_i32 microseconds);  // busy wait; returns the time that passed
fbrt_addr intr95();                      // refreshes and returns the date/time record

// ---- Mouse
void intr77(fbrt_i32 flag);  // shows (non-zero) or hides the pointer
void intr78();               // reads the mouse and moves a shown pointer
fbrt_i32 intr85();           // opens the mouse: -1 found, 0 not
fbrt_addr intr86();          // reads the mouse; address of (x, y, buttons)
fbrt_addr intr87();          // reads the mouse; address of (dx, dy) since last call

// ---- Sound
fbrt_i32 intr39(fbrt_i32 volume, fbrt_i32 duration, fbrt_i32 period);  // tone; volume 0 only waits
fbrt_addr intr103(fbrt_addr name);  // plays a sound file in the background

// ---- System
void intr100(fbrt_addr destination, fbrt_addr source, std::uint32_t count);  // copies bytes
void intr101(fbrt_addr destination, fbrt_i32 value, std::uint32_t count);    // fills bytes
fbrt_i32 intr102(fbrt_i32 flag);  // blanks (non-zero) or unblanks the display

// ---- Real numbers
// Reserves n reals (8 bytes each) on the heap and returns the old heap pointer
// as a real vector slot (address in the low word, 0x3FF00000 in the high word).
// Error 2 when the heap would reach its limit, and for a negative n, which
// would move the heap pointer down over storage in use: then the slot holds
// address 0 and the heap pointer stays where it was.
fbrt::RealSlot intr46(fbrt_i32 n);
// Reads a real in decimal; 0.0 at the end of data. On a device above 8, error 3
// ends the number as the end of data does.
double intr47(fbrt_i32 device);
void intr48(fbrt_i32 device, double x);  // writes a real in the current format
double intr49(fbrt_i32 i);               // integer to real
// Nearest integer, ties to even. Error 9 when it does not fit or x is not a
// number: then 2147483647 above, -2147483648 below, 0 for not-a-number.
fbrt_i32 intr50(double x);
double intr51(double x);  // absolute value
// Output format: before > 0 fixed-point in a field of that width, 0 scientific,
// < 0 engineering; `after` digits after the point. An `after` of 0 or below
// writes no point and no fraction, rounded as for 0.
void intr52(fbrt_i32 before, fbrt_i32 after);
double intr53(double x);            // square root; error 10 for a NaN result, which it returns
double intr54(double x);            // log
double intr55(double x);            // exp
double intr56(double x);            // sin
double intr57(double y, double x);  // atan2(y, x)
double intr58(double a, double b);  // fmod(a, b)
double intr59(double x);            // log10
double intr60(double x);            // cos
double intr61(double x);            // tan
double intr62(double x);            // asin
double intr63(double x);            // acos

}  // extern "C"

namespace fbrt {
// mkarray with the sizes written out: mkarray({3, 5}, 4, 56).
inline Addr mkarray(std::initializer_list<std::int32_t> sizes, std::int32_t sizecode,
                    std::int32_t varpos) {
  return ::mkarray(sizes.begin(), static_cast<std::int32_t>(sizes.size()), sizecode, varpos);
}
}  // namespace fbrt

// intr41 made inline where the compiler inlines it.
#include <fbrt/points.h>
// The records the intrinsics hand out, as structs (it includes this header).
#include <fbrt/records.h>
