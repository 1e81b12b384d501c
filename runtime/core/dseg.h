// The run-state record: every run-time variable of the library, in the order
// and width that applications see. It lives inside the application window, so
// the records handed out by address (screen, mouse, movement, packet,
// date/time) are read by applications by position.
#pragma once

#include <fbrt/memory.h>

#include <cstddef>
#include <cstdint>

namespace fbrt {

using i32 = std::int32_t;
using u32 = std::uint32_t;

struct Dseg {
  i32 argc = 0;
  Addr argv = 0;
  Addr stkptr = 0;
  i32 nowdev = 0;
  u32 traps = 0;
  i32 errnum = 0;
  Addr heaphi = 0;
  i32 remain = 0;
  i32 rerunf = 0;
  Addr baseary = 0;
  Addr base[8] = {};
  i32 buildsave[5] = {};
  Addr baseadr = 0;
  i32 levmax = 0;
  i32 seed = 33049;
  i32 fbfd = 0;
  // Screen record, handed out by intr97: 11 words from scrwidth.
  u32 scrwidth = 1280;
  u32 scrheight = 720;
  u32 scrdepth = 16;
  Addr framebuf = 0;
  i32 penx = 0;
  i32 peny = 0;
  u32 scrwidth0 = 1280;
  u32 scrheight0 = 720;
  u32 scrdepth0 = 16;
  u32 scrheight2 = 720;
  u32 bytesPerLine = 2560;
  i32 form1 = 5;
  i32 form2 = 5;
  u32 attrib = 7;
  i32 windx0 = 0;
  i32 windy0 = 0;
  i32 windx1 = 159;
  i32 windy1 = 44;
  i32 windmode = 0;
  i32 ctcflag = 0;
  i32 cinflag = 0;
  i32 mousex = 0;
  i32 mousey = 0;
  Addr pmousebg = 0;
  i32 mouseptron = 0;
  i32 image = 0;
  i32 imagehi = 0;
  // Mouse record, handed out by intr86: micex, micey_, micebut.
  i32 micex = 640;
  i32 micey_ = 360;
  i32 micebut = 0;
  i32 micey = 360;
  // Movement record, handed out by intr87.
  i32 mickdx = 0;
  i32 mickdy = 0;
  i32 micefd = 0;
  i32 micedx = 0;
  i32 micedy = 0;
  i32 mickx = 0;
  i32 micky = 0;
  i32 mickx0 = 0;
  i32 micky0 = 0;
  Addr micemem = 0;
  // The packet bytes of the last mouse read, then one spare byte.
  std::uint8_t miceb0 = 0;
  std::uint8_t micedx0 = 0;
  std::uint8_t micedy0 = 0;
  std::uint8_t micespare = 0;
  i32 palfbfd = -1;
  // A one-register fb_cmap as the application sees it: start, len, then the
  // addresses of redval, grnval, bluval and a null transparency address.
  struct {
    u32 start = 0;
    u32 len = 1;
    Addr red = 0;
    Addr green = 0;
    Addr blue = 0;
    Addr transp = 0;
  } regstruc;
  std::uint16_t redval = 0;
  std::uint16_t grnval = 0;
  std::uint16_t bluval = 0;
  std::uint16_t valspare = 0;
  // Seconds since the epoch, then microseconds.
  i32 time_t[2] = {};
  // Date/time record: year-1900, month, day, hour, minute, second,
  // hundredths, weekday.
  std::uint8_t dtime[8] = {};
  // Pan record: the first eight fields of fb_var_screeninfo.
  u32 xres = 1280;
  u32 yres = 720;
  u32 xvres = 1280;
  u32 yvres = 720;
  u32 xoff = 0;
  u32 yoff = 0;
  u32 pixbits = 16;
  u32 grays = 0;
  i32 lastch = 0;
  i32 backfl = 0;
  i32 scancode = 0;
  i32 kbinx = 0;
  i32 kbbufsiz = 0;
  Addr kbbufptr = 0;
  std::uint8_t kbbuf[128] = {};
  i32 infd = 0;
  i32 outfd = 0;
  i32 inbufflg = 0;
  i32 outbufflg = 0;
  i32 inbufsiz = 0;
  i32 outbufsiz = 0;
  i32 ininx = 0;
  i32 outinx = 0;
  i32 charin = 0;
  Addr inbufptr = 0;
  Addr outbufptr = 0;
  Addr pfont16 = 0;
  i32 fontheight6 = 16;
  i32 fontheight = 16;
  Addr pfont8 = 0;
  Addr pfont14 = 0;
  i32 penx0 = 0;
  i32 peny0 = 0;
  i32 pswrite = 0;
  i32 psstart = 0;
  i32 psread = 0;
  Addr psbuf = 0;
  std::uint8_t pbuf[256] = {};
};

// Records handed out by address: applications read them by word position.
static_assert(offsetof(Dseg, scrheight) == offsetof(Dseg, scrwidth) + 4);
static_assert(offsetof(Dseg, bytesPerLine) == offsetof(Dseg, scrwidth) + 40);
static_assert(offsetof(Dseg, penx) == offsetof(Dseg, scrwidth) + 16);
static_assert(offsetof(Dseg, micey_) == offsetof(Dseg, micex) + 4);
static_assert(offsetof(Dseg, micebut) == offsetof(Dseg, micex) + 8);
static_assert(offsetof(Dseg, mickdy) == offsetof(Dseg, mickdx) + 4);
static_assert(offsetof(Dseg, micedx0) == offsetof(Dseg, miceb0) + 1);
static_assert(offsetof(Dseg, micedy0) == offsetof(Dseg, miceb0) + 2);
static_assert(offsetof(Dseg, redval) == offsetof(Dseg, regstruc) + 24);
static_assert(offsetof(Dseg, dtime) == offsetof(Dseg, time_t) + 8);
static_assert(offsetof(Dseg, grays) == offsetof(Dseg, xres) + 28);
static_assert(offsetof(Dseg, kbbuf) == offsetof(Dseg, kbbufptr) + 4);
static_assert(sizeof(Dseg) % 4 == 0);

// Default palette as a fb_cmap of 256 registers, in application layout.
struct PalStruc {
  u32 start = 0;
  u32 len = 256;
  Addr red = 0;
  Addr green = 0;
  Addr blue = 0;
  Addr transp = 0;
  std::uint16_t palred[256] = {};
  std::uint16_t palgrn[256] = {};
  std::uint16_t palblu[256] = {};
};

// The library's other static storage inside the window.
struct Statics {
  std::uint32_t mousebg[252] = {};
  std::uint8_t inbuf[1024] = {};
  std::uint8_t outbuf[1024] = {};
  std::uint8_t font8[256 * 8] = {};
  std::uint8_t font14[256 * 14] = {};
  std::uint8_t font16[256 * 16] = {};
  PalStruc palstruc;
  char fname[256] = {};
};

extern Dseg& dseg;
extern Statics& statics;

// Puts every field of the run-state record, the static storage and the
// library's host state (core/host_state.h) back to its value at process
// start (used by start-up, and by tests between cases).
void reset_run_state();

}  // namespace fbrt
