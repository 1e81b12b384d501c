// fbrt's side of the peer comparison: the workloads through the intrinsics,
// drawn into a virtual framebuffer as a program would draw into its screen.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "artwork.h"
#include "core/dseg.h"
#include "core/heap.h"
#include "core/window.h"
#include "devices/devices.h"
#include "display/display.h"
#include "face.h"
#include "graphics/setfbp.h"
#include "peers.h"

namespace peers {

namespace {

using fbrt::Addr;
using fbrt::dseg;

// The virtual framebuffer of this run, made at the first use and removed at
// exit, and the run state as start-up leaves it.
void start_up() {
  static bool done = false;
  if (done) return;
  done = true;
  static const std::string path = "/tmp/fbrt-peers-fb-" + std::to_string(getpid());
  setenv("FRAMEBUFFER", path.c_str(), 1);
  std::atexit([] { unlink(path.c_str()); });
  fbrt::reset_run_state();
  fbrt::reset_heap();
  fbrt::setfbp();
  fbrt::load_constants();
}

// A mode switch writes cursor and clearing sequences on standard output,
// where the table goes: they go to /dev/null instead.
template <class F>
void quietly(F f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, 1);
  close(null);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

// The 640x480 screen at the class, page 0 cleared.
void screen(std::uint32_t cls) {
  start_up();
  if (dseg.scrwidth != kWidth || dseg.scrheight != kHeight || dseg.scrdepth != cls)
    quietly([cls] { intr84(kWidth, kHeight, static_cast<std::int32_t>(cls)); });
  intr40();
}

Pixels screen_pixels() {
  const std::size_t bytes = std::size_t{kWidth} * kHeight * (dseg.scrdepth < 16 ? 1 : 4);
  const auto* p = fbrt::ptr<std::uint8_t>(dseg.framebuf);
  return Pixels(p, p + bytes);
}

// Text rows and the picture in application memory, where the intrinsics
// read them.
Addr text_row(int row) {
  static Addr rows = 0;
  if (rows == 0) {
    rows = fbrt::window::block_alloc((kTextColumns + 1) * kTextRows);
    for (int r = 0; r < kTextRows; ++r) {
      for (int c = 0; c < kTextColumns; ++c)
        fbrt::poke8(rows + r * (kTextColumns + 1) + c, text_char(r, c));
      fbrt::poke8(rows + r * (kTextColumns + 1) + kTextColumns, 0);
    }
  }
  return rows + static_cast<Addr>(row * (kTextColumns + 1));
}

Addr picture() {
  static Addr p = 0;
  if (p == 0) {
    p = fbrt::window::block_alloc(kPictureSize * kPictureSize);
    for (int y = 0; y < kPictureSize; ++y)
      for (int x = 0; x < kPictureSize; ++x)
        fbrt::poke8(p + y * kPictureSize + x, picture_byte(x, y));
  }
  return p;
}

void hlines(std::uint32_t colour) {
  for (std::int32_t y = 0; y < kHeight; ++y) {
    intr43(0, y);
    intr42(kWidth - 1, y, static_cast<std::int32_t>(colour));
  }
}

void diagonal(std::uint32_t colour) {
  intr43(0, 0);
  intr42(kWidth - 1, kHeight - 1, static_cast<std::int32_t>(colour));
}

template <class Colour>
void points(Colour colour, std::uint32_t opacity) {
  every_point([opacity](int x, int y,
                        std::uint32_t c) { intr41(x, y, static_cast<std::int32_t>(c | opacity)); },
              colour);
}

// The least a point costs that is a call into a library: the pen, the clip
// and the store, and nothing to choose (one class, fixed here).
template <class Pixel>
[[gnu::noinline]] void point_floor(int x, int y, std::uint32_t colour) {
  dseg.penx = x;
  dseg.peny = y;
  const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  fbrt::ptr<Pixel>(dseg.framebuf)[uy * dseg.scrwidth + ux] =
      static_cast<Pixel>(sizeof(Pixel) == 4 ? colour | 0xFF000000u : colour);
}

void glyphs() {
  intr43(0, 0);
  for (int r = 0; r < kTextRows; ++r) intr71(0x106, text_row(r));
}

Contender make(std::string how, std::uint32_t cls, std::function<void()> draw) {
  return {"fbrt", std::move(how), [cls] { screen(cls); }, std::move(draw), screen_pixels};
}

// One workload at class 24, or at class 32 with opacity 255.
Contender direct_colour(Work w, std::uint32_t cls) {
  const std::uint32_t opacity = cls == 32 ? 0xFF000000u : 0;
  switch (w) {
    case Work::hlines32:
      return make("intr42", cls, [opacity] { hlines(kLineColour32 | opacity); });
    case Work::diagonal32:
      return make("intr42", cls, [opacity] { diagonal(kLineColour32 | opacity); });
    default:
      return make("intr41", cls, [opacity] { points(point_colour32, opacity); });
  }
}

}  // namespace

const std::uint8_t* font8_glyph(unsigned char c) {
  start_up();
  return fbrt::ptr<std::uint8_t>(dseg.pfont8 + c * 8u);
}

Sprite digit_sprite(int numeral) {
  start_up();
  const Addr p = tubeclock::digit_pictures[numeral].addr();
  return {fbrt::peek8(p), fbrt::peek8(p + 1), fbrt::ptr<std::uint8_t>(p + 4)};
}

ClockPlaces clock_places() {
  // The pass starts 43 pixels into the face box and moves 67 pixels a
  // numeral, and 33 more between the pairs.
  const tubeclock::Globals& g = tubeclock::G();
  ClockPlaces c;
  const int first = g.X0 + 43;
  for (int i = 0; i < 6; ++i) c.x[i] = first + 67 * i + 33 * (i / 2);
  c.y = g.Y;
  return c;
}

void clock_numerals(int out[6]) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t now = tv.tv_sec;
  tm t{};
  localtime_r(&now, &t);
  const int parts[3] = {t.tm_hour, t.tm_min, t.tm_sec};
  for (int i = 0; i < 3; ++i) {
    out[2 * i] = parts[i] / 10;
    out[2 * i + 1] = parts[i] % 10;
  }
}

// The face the clock's pass draws over, drawn by the clock's own code.
const Pixels& clock_face() {
  static Pixels face;
  if (face.empty()) {
    screen(8);
    tubeclock::EnterGlobals();
    tubeclock::SelectMode('1');
    tubeclock::DrawFace();
    face = screen_pixels();
  }
  return face;
}

std::vector<Contender> fbrt_contenders(Work w) {
  switch (w) {
    case Work::hlines8:
      return {make("intr42", 8, [] { hlines(kLineColour8); })};
    case Work::diagonal8:
      return {make("intr42", 8, [] { diagonal(kLineColour8); })};
    case Work::points8:
      return {make("intr41", 8, [] { points(point_colour8, 0); })};
    case Work::hlines32:
    case Work::diagonal32:
    case Work::points32:
      return {direct_colour(w, 24)};
    case Work::glyphs8:
      return {{"fbrt", "device 6 (intr71)",
               [] {
                 screen(8);
                 intr69(static_cast<std::int32_t>(kTextBackground << 8 | kTextForeground));
               },
               glyphs, screen_pixels}};
    case Work::clear8:
      return {{"fbrt", "intr40",
               [] {
                 screen(8);
                 hlines(kLineColour8);
               },
               [] { intr40(); }, screen_pixels}};
    case Work::picture8:
      return {make("intr81", 8,
                   [] { intr81(kPictureX, kPictureY, kPictureSize, kPictureSize, picture(), 0); })};
    case Work::clock_pass8:
      return {{"fbrt", "the clock's pass",
               [] {
                 clock_face();
                 screen(8);
                 tubeclock::DrawFace();
               },
               tubeclock::TimePass, screen_pixels}};
  }
  return {};
}

Contender call_floor(Work w) {
  Contender c;
  switch (w) {
    case Work::points8:
      c = make("pen, clip, store", 8,
               [] { every_point(point_floor<std::uint8_t>, point_colour8); });
      break;
    case Work::points32:
      c = make("pen, clip, store", 24,
               [] { every_point(point_floor<std::uint32_t>, point_colour32); });
      break;
    default:
      c = fbrt_contenders(Work::clock_pass8).front();
      c.how = "pen, clip, store";
      c.draw = [] { clock_pass_points(point_floor<std::uint8_t>); };
      break;
  }
  c.library = kCallFloor;
  return c;
}

Contender fbrt_opaque32(Work w) {
  Contender c = direct_colour(w, 32);
  c.library = "fbrt class 32";
  return c;
}

}  // namespace peers
