// The mouse pointer: an arrow drawn through the point operations, with the
// pixels under it saved so that it can move over a picture.
#include "graphics/pointer.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/wrap.h"
#include "graphics/depth.h"
#include "graphics/plot.h"

namespace fbrt {

namespace {

constexpr int kRows = 21;
constexpr int kColumns = 12;

// "#" the black outline, "." the white fill, space not drawn. The hot spot
// is the top-left character.
// clang-format off
constexpr char smptr[kRows][kColumns + 1] = {
    "#           ",
    "##          ",
    "#.#         ",
    "#..#        ",
    "#...#       ",
    "#....#      ",
    "#.....#     ",
    "#......#    ",
    "#.......#   ",
    "#........#  ",
    "#.........# ",
    "#......#####",
    "#...#..#    ",
    "#..##..#    ",
    "#.#  #..#   ",
    "##   #..#   ",
    "#     #..#  ",
    "      #..#  ",
    "       #..# ",
    "       #..# ",
    "        ##  ",
};
// clang-format on

// Every walk over the rectangle runs from the bottom-right corner to the hot
// spot, so the last point plotted leaves the pen at (mousex, mousey).
template <class Pixel>
void each_pixel(Pixel pixel) {
  for (int r = kRows - 1; r >= 0; --r)
    for (int c = kColumns - 1; c >= 0; --c) pixel(r, c, dseg.mousex + c, dseg.mousey + r);
}

std::uint32_t* mousebg() { return ptr<std::uint32_t>(dseg.pmousebg); }

void showmptr() {
  const DepthClass& cls = screen_class();
  const u32 fill = cls.pointer_fill;
  const u32 outline = cls.pointer_outline;
  each_pixel([fill, outline](int r, int c, std::int32_t x, std::int32_t y) {
    if (smptr[r][c] == '#')
      point(x, y, outline);
    else if (smptr[r][c] == '.')
      point(x, y, fill);
  });
}

void savembg() {
  each_pixel([](int r, int c, std::int32_t x, std::int32_t y) {
    mousebg()[r * kColumns + c] = read_pixel(x, y);
  });
}

// Where a point blends with what is there, a saved pixel plotted back would
// come out one step darker in every byte, a trail wherever the pointer went;
// there it is written back as it was read.
void put_back(std::int32_t x, std::int32_t y, std::uint32_t saved) {
  const DepthClass& cls = screen_class();
  if (!cls.blends) return point(x, y, saved);
  move_pen(x, y);
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  poke32(pixel_addr(ux, uy, cls.point_bytes), static_cast<std::int32_t>(saved));
}

void restmbg() {
  each_pixel([](int r, int c, std::int32_t x, std::int32_t y) {
    put_back(x, y, mousebg()[r * kColumns + c]);
  });
}

// The screen row of the mouse: micey counts up from the bottom edge.
std::int32_t mouse_row() { return wrap_sub(static_cast<std::int32_t>(dseg.scrheight), dseg.micey); }

}  // namespace

void set_pointer_shown(std::int32_t flag) {
  if (flag != 0) {
    if (dseg.mouseptron != 0) return;
    dseg.mouseptron = flag;
    dseg.mousex = dseg.micex;
    dseg.mousey = mouse_row();
    savembg();
    showmptr();
  } else if (dseg.mouseptron != 0) {
    dseg.mouseptron = 0;
    restmbg();
  }
}

void move_pointer(std::int32_t x, std::int32_t row) {
  // A hidden pointer follows nothing: showing it places it.
  if (dseg.mouseptron == 0) return;
  if (x == dseg.mousex && row == dseg.mousey) return;
  restmbg();
  dseg.mousex = x;
  dseg.mousey = row;
  savembg();
  showmptr();
}

}  // namespace fbrt

extern "C" void intr77(std::int32_t flag) { fbrt::set_pointer_shown(flag); }
