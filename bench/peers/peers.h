// The peer comparison: the same drawing workloads through fbrt, an SDL2
// software surface, the SDL2 software renderer and an Allegro 4 memory
// bitmap, and the presentation of emulated screens through fbrt's converter
// and pixman. Every workload is defined here once, so that each library
// draws exactly the same pixels; peers.cpp checks that they do before it
// times them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace peers {

// The screen every workload draws on, as the clock's 640x480 mode has it.
inline constexpr int kWidth = 640, kHeight = 480;

// What a workload draws, whichever library draws it.
enum class Work {
  hlines8,  // 480 full-width horizontal lines
  hlines32,
  diagonal8,  // one line from (0, 0) to (639, 479)
  diagonal32,
  points8,  // every pixel of the screen as one point
  points32,
  glyphs8,      // 30 rows of 80 characters of the 8x8 font
  clear8,       // the whole screen to 0
  picture8,     // a 256 x 256 picture copied to (64, 32)
  clock_pass8,  // one pass of the clock's time loop
};

inline constexpr std::uint32_t kLineColour8 = 0x2A;
inline constexpr std::uint32_t kLineColour32 = 0x336699;
// The colour of the point at (x, y): a palette register, or 24-bit colour.
// Function objects, so that every library's loop has them inline.
struct PointColour8 {
  std::uint32_t operator()(int x, int y) const {
    return static_cast<std::uint32_t>(x + 3 * y) & 255u;
  }
};
struct PointColour32 {
  std::uint32_t operator()(int x, int y) const {
    return (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) &
           0xFFFFFFu;
  }
};
inline constexpr PointColour8 point_colour8;
inline constexpr PointColour32 point_colour32;
// Text: foreground register 15 on background register 1, the printable
// characters in turn.
inline constexpr std::uint32_t kTextForeground = 15, kTextBackground = 1;
inline constexpr int kTextColumns = 80, kTextRows = 30;
inline char text_char(int row, int column) {
  return static_cast<char>(32 + (row * kTextColumns + column) % 95);
}
inline constexpr int kPictureSize = 256, kPictureX = 64, kPictureY = 32;
inline std::uint8_t picture_byte(int x, int y) { return static_cast<std::uint8_t>(x * 3 + y * 7); }

// The 8x8 font's rows for the printable characters, and the clock's digit
// pictures and where a pass draws them, as fbrt has them (fbrt_side.cpp).
const std::uint8_t* font8_glyph(unsigned char c);
struct Sprite {
  int width = 0, height = 0;
  const std::uint8_t* indices = nullptr;  // row by row, 0 transparent
};
Sprite digit_sprite(int numeral);
struct ClockPlaces {
  int x[6] = {};
  int y = 0;
};
ClockPlaces clock_places();
// The six numerals of the time now, as the clock's pass reads it.
void clock_numerals(int out[6]);

// The pixels of the screen after a workload: rows of kWidth pixels of
// `bytes` bytes each, top row first.
using Pixels = std::vector<std::uint8_t>;

// The clock's face at 640x480, drawn by the clock's own code: what every
// library's clock pass draws over.
const Pixels& clock_face();

// The clock's pass point by point, as the clock draws it: the numerals of
// the time now, each picture's pixels of registers other than 0 at their
// places, through point(x, y, register).
template <class Point>
void clock_pass_points(Point point) {
  const ClockPlaces at = clock_places();
  int n[6];
  clock_numerals(n);
  for (int i = 0; i < 6; ++i) {
    const Sprite sp = digit_sprite(n[i]);
    for (int y = 0; y < sp.height; ++y)
      for (int x = 0; x < sp.width; ++x)
        if (const std::uint8_t c = sp.indices[y * sp.width + x]) point(at.x[i] + x, at.y + y, c);
  }
}

// Every pixel of the screen once, row by row, through point(x, y, colour).
template <class Point, class Colour>
void every_point(Point point, Colour colour) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) point(x, y, colour(x, y));
}

// One library's way of doing a workload. `prepare` sets up its screen as the
// workload starts from (untimed); `draw` is the workload (timed); `pixels`
// reads its screen back.
struct Contender {
  std::string library;
  std::string how;
  std::function<void()> prepare;
  std::function<void()> draw;
  std::function<Pixels()> pixels;
  // The screen `pixels` reads, for saying where two of them differ.
  int width = kWidth, height = kHeight;
};

// The contenders of each library for a workload; a library that cannot do
// it gives none.
std::vector<Contender> fbrt_contenders(Work w);
std::vector<Contender> sdl_contenders(Work w);
std::vector<Contender> allegro_contenders(Work w);

// The fbrt screen at class 32 for the same workload: opacity 255 against
// class 24's store.
Contender fbrt_opaque32(Work w);

// For the workloads of single points (points8, points32, clock_pass8): the
// same points through the least a library's point can be, a call that sets
// the pen, clips and stores: what a point operation called from a program
// costs at the least. It is never counted as a peer.
inline const char* const kCallFloor = "call floor";
Contender call_floor(Work w);

// An emulated screen presented on a display of its own size and format: a
// whole frame of a `width` x `height` page at `source_bits` (8: palette
// indices, 16: 5:6:5, 32: 0xAARRGGBB) converted to a display of
// `device_bits` (16: 5:6:5, 24 and 32: 8:8:8), enlarged by the largest whole
// factor that fits, centred. Every contender reads the same page and palette
// (present.cpp) and writes the same picture.
struct Presentation {
  int width, height, source_bits;
  int device_bits;
  int display_width = 1920, display_height = 1080;
};
std::string name_of(const Presentation& p);
std::vector<Presentation> presentations();
// The page's bytes, rows of width x source_bits / 8.
const std::vector<std::uint8_t>& presentation_page(const Presentation& p);
// Palette register i as 8-bit components, 0xRRGGBB; fbrt's colour map holds
// each component c as c * 257.
std::uint32_t presentation_register(int i);
// The picture's place on the display, and the bytes of a display pixel;
// `pixels` of every contender is the whole display frame, row by row, with
// the bits no colour field covers cleared (the display ignores them).
struct Placed {
  int factor, left, top, width, height, bytes;
};
Placed placed(const Presentation& p);
Pixels colour_bits(Pixels frame, const Presentation& p);

// fbrt's converter writing the whole frame, and a memset of the display rows
// it writes: the least a frame can cost, the baseline (not a peer).
Contender fbrt_presenting(const Presentation& p);
inline const char* const kRowsMemset = "memset of the rows";
// The presenter's whole frame of a page whose every row changed: compared,
// copied and converted.
Contender fbrt_presenter_frame(const Presentation& p);
Contender memset_presenting(const Presentation& p);
// pixman_image_composite32 with PIXMAN_OP_SRC, a nearest filter and a scale
// transform.
Contender pixman_presenting(const Presentation& p);

// Whole programs, each started on a pseudo-terminal and timed to the byte
// it writes after its first point or to its end.
struct Program {
  std::string library;
  std::string path;
};
std::vector<Program> programs();

}  // namespace peers
