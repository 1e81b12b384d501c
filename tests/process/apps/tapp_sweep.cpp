// Test application for the bad-argument sweep: calls one intrinsic (named by
// the first command-line word) with 0, -1, -2147483648, 2147483647 and large
// sizes in each argument in turn, and in all at once, with the traps cleared.
// Addresses the caller answers for (texts, pictures, fonts, copy and fill
// areas, the array sizes and variable) are valid ones. After every call the
// library's own state is checked: its pointers, its fonts, a heap frame and a
// system block filled with patterns. Ends with "sweep NAME: N calls" on
// standard error and result 0, or with a message and result 1.
#include <fbrt/intrinsics.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/heap.h"
#include "graphics/textdev.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;
using i32 = std::int32_t;

constexpr i32 kMin = std::numeric_limits<i32>::min();
constexpr i32 kMax = std::numeric_limits<i32>::max();
const i32 kInts[] = {0, -1, kMin, kMax, 0x10000000, 65536};
const double kReals[] = {0.0,   -1.0,      -2147483648.0, 2147483647.0,
                         1e308, -HUGE_VAL, std::nan("7"), 5e-324};

// Valid memory the caller answers for.
Addr text_zero = 0;    // "a.tmp" and a 0
Addr text_packed = 0;  // "pack" with bit 7 on the last character
Addr area = 0;         // 1 MiB for copies, fills and pictures
constexpr std::uint32_t kArea = 1 << 20;

// The library's state that no intrinsic call may disturb.
struct Watch {
  Addr frame = 0;  // the global frame, filled with a pattern
  Addr block = 0;  // a system block, filled with a pattern
  fbrt::Dseg state{};
  std::uint32_t fonts = 0;
};
Watch watch;

std::uint32_t checksum(const void* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 16777619u;
  return h;
}

std::uint32_t font_sum() {
  return checksum(fbrt::statics.font8, sizeof fbrt::statics.font8) ^
         checksum(fbrt::statics.font14, sizeof fbrt::statics.font14) * 3 ^
         checksum(fbrt::statics.font16, sizeof fbrt::statics.font16) * 7;
}

void fill(Addr a, std::uint32_t n, std::uint8_t v) { std::memset(fbrt::ptr(a), v, n); }

bool filled(Addr a, std::uint32_t n, std::uint8_t v) {
  for (std::uint32_t i = 0; i < n; ++i)
    if (fbrt::peek8(a + i) != v) return false;
  return true;
}

[[noreturn]] void fail(const std::string& what, const std::string& call) {
  dprintf(2, "sweep: %s after %s\n", what.c_str(), call.c_str());
  _exit(1);
}

// Puts back what a call may change by design, so that the next call starts
// from the same state: traps, heap pointer, formats, window, pen, device 3.
void settle() {
  intr17(0);
  intr21(watch.frame + 4096);
  intr52(5, 5);
  intr92(16, intr91(0));
  intr24(0, 'i');
  intr24(0, 'o');
  intr69(7);
  intr43(0, 0);
  fbrt::fullwind();
  intr22();
}

void check(const std::string& call) {
  if (!filled(watch.frame, 4096, 0x5A)) fail("global frame overwritten", call);
  if (!filled(watch.block, 4096, 0xA5)) fail("system block overwritten", call);
  if (font_sum() != watch.fonts) fail("built-in fonts overwritten", call);
  const fbrt::Dseg& w = watch.state;
  // Pointers the library sets once and never moves.
  const bool same = dseg.heaphi == w.heaphi && dseg.kbbufptr == w.kbbufptr &&
                    dseg.psbuf == w.psbuf && dseg.inbufptr == w.inbufptr &&
                    dseg.outbufptr == w.outbufptr && dseg.pfont8 == w.pfont8 &&
                    dseg.pfont14 == w.pfont14 && dseg.micemem == w.micemem &&
                    dseg.pmousebg == w.pmousebg && dseg.argv == w.argv;
  if (!same) fail("library pointers changed", call);
  if (dseg.kbinx < 0 || dseg.kbbufsiz < 0 || dseg.kbbufsiz > 127) fail("line buffer state", call);
  if (fbrt::host.heapptr < fbrt::heaplo() || fbrt::host.heapptr >= dseg.heaphi)
    fail("heap pointer outside", call);
}

struct Args {
  i32 i[6];
  double r[2];
};

struct Entry {
  const char* name;
  int ints;   // integer arguments swept
  int reals;  // real arguments swept
  void (*call)(const Args&);
};

// Durations: a delay or tone of 2^31 microseconds or ticks is what was asked
// for, not a fault, so those arguments are swept with the values that end.
i32 short_wait(i32 v) { return v > 1000 ? 1000 : v; }

i32 wrapped_negation(i32 v) { return static_cast<i32>(0u - static_cast<std::uint32_t>(v)); }

// The block copy reads width x height pixels of a picture the caller
// provides; sizes no picture of the area can have are given as 16.
void copy_picture(const Args& a) {
  const std::int64_t w = a.i[2], h = a.i[3];
  const bool fits = w <= 0 || h <= 0 || (w <= kArea && h <= kArea && w * h * 4 <= kArea);
  intr81(a.i[0], a.i[1], fits ? a.i[2] : 16, fits ? a.i[3] : 16, area, a.i[4]);
}

std::uint32_t in_area(i32 v) {
  return static_cast<std::uint32_t>(v) <= kArea ? static_cast<std::uint32_t>(v) : kArea;
}

void array(const Args& a) {
  // The sizes array holds ndims entries, and the variable is in the frame.
  const i32 ndims = a.i[1] > 3 ? 3 : a.i[1];
  const i32 sizes[3] = {a.i[0], a.i[0] > 64 ? 2 : a.i[0], 3};
  fbrt::frame_enter(16);
  mkarray(sizes, ndims, a.i[2], 4);
}

const Entry kEntries[] = {
    {"sdivx", 2, 0, [](const Args& a) { sdivx(a.i[0], a.i[1]); }},
    {"intr0", 1, 0, [](const Args& a) { intr0(a.i[0]); }},
    {"intr1", 1, 0, [](const Args& a) { intr1(a.i[0]); }},
    {"intr2", 0, 0, [](const Args&) { intr2(); }},
    {"intr3", 1, 0, [](const Args& a) { intr3(a.i[0]); }},
    {"intr4", 1, 0, [](const Args& a) { intr4(a.i[0]); }},
    {"intr5", 1, 0, [](const Args& a) { intr5(a.i[0]); }},
    {"intr7", 1, 0, [](const Args& a) { intr7(a.i[0]); }},
    {"intr8", 2, 0, [](const Args& a) { intr8(a.i[0], a.i[1]); }},
    {"intr9", 1, 0, [](const Args& a) { intr9(a.i[0]); }},
    {"intr10", 1, 0, [](const Args& a) { intr10(a.i[0]); }},
    {"intr11", 2, 0, [](const Args& a) { intr11(a.i[0], a.i[1]); }},
    {"intr12", 1, 0, [](const Args& a) { intr12(a.i[0], text_packed); }},
    {"intr255", 1, 0, [](const Args& a) { intr255(a.i[0], text_zero); }},
    {"intr12a", 1, 0, [](const Args& a) { intr12a(a.i[0], text_zero); }},
    {"intr12b", 0, 0, [](const Args&) { intr12b(text_zero); }},
    {"intr13", 1, 0, [](const Args& a) { intr13(a.i[0]); }},
    {"intr14", 1, 0, [](const Args& a) { intr14(a.i[0]); }},
    {"intr15", 1, 0, [](const Args& a) { intr15(a.i[0]); }},
    {"intr17", 1, 0, [](const Args& a) { intr17(a.i[0] & ~0x7FFF); }},
    {"intr18", 0, 0, [](const Args&) { intr18(); }},
    {"intr19", 0, 0, [](const Args&) { intr19(); }},
    {"intr20", 0, 0, [](const Args&) { intr20(); }},
    {"intr21", 1, 0, [](const Args& a) {
       intr21(static_cast<Addr>(a.i[0]));
       intr3(16);
       intr46(2);
       // The array's variable lies in a frame of its own.
       dseg.baseary = area;
       const i32 sizes[1] = {4};
       mkarray(sizes, 1, 4, 4);
       intr21(watch.frame + 4096);
     }},
    {"intr22", 0, 0, [](const Args&) { intr22(); }},
    {"intr23", 2, 0, [](const Args& a) { intr23(a.i[0], a.i[1]); }},
    {"intr24", 2, 0, [](const Args& a) { intr24(a.i[0], a.i[1]); intr7(3); intr8(3, 'x'); }},
    {"intr25", 1, 0, [](const Args& a) { intr25(a.i[0]); intr25(0); }},
    {"intr26", 1, 0, [](const Args& a) { intr26(a.i[0]); }},
    {"intr27", 2, 0, [](const Args& a) { intr27(a.i[0], a.i[1]); }},
    {"intr29", 1, 0, [](const Args& a) {
       const i32 fd = intr29(text_zero, a.i[0]);
       if (fd > 2) intr32(fd);
     }},
    {"intr32", 1, 0, [](const Args& a) { if (a.i[0] < 0 || a.i[0] > 2) intr32(a.i[0]); }},
    {"intr33", 0, 0, [](const Args&) { intr33(); }},
    {"intr39", 3, 0, [](const Args& a) { intr39(a.i[0], short_wait(a.i[1]) % 20, a.i[2]); }},
    {"intr40", 0, 0, [](const Args&) { intr40(); }},
    {"intr41", 3, 0, [](const Args& a) { intr41(a.i[0], a.i[1], a.i[2]); }},
    {"intr42", 3, 0, [](const Args& a) { intr42(a.i[0], a.i[1], a.i[2]); }},
    {"intr42pen", 3, 0, [](const Args& a) { intr43(a.i[0], a.i[1]); intr42(wrapped_negation(a.i[1]), a.i[0], a.i[2]); }},
    {"intr43", 2, 0, [](const Args& a) { intr43(a.i[0], a.i[1]); }},
    {"intr44", 2, 0, [](const Args& a) { intr44(a.i[0], a.i[1]); }},
    {"intr45", 1, 0, [](const Args& a) { intr45(a.i[0]); }},
    {"intr46", 1, 0, [](const Args& a) { intr46(a.i[0]); }},
    {"intr47", 1, 0, [](const Args& a) { intr47(a.i[0]); }},
    {"intr48", 1, 1, [](const Args& a) { intr48(a.i[0], a.r[0]); }},
    {"intr49", 1, 0, [](const Args& a) { intr49(a.i[0]); }},
    {"intr50", 0, 1, [](const Args& a) { intr50(a.r[0]); }},
    {"intr51", 0, 1, [](const Args& a) { intr51(a.r[0]); }},
    {"intr52", 2, 1, [](const Args& a) {
       // The field and digit counts are what the caller asked for; output is
       // tried with those that write a bounded number of characters.
       intr52(a.i[0], a.i[1]);
       if (a.i[0] < 400 && a.i[1] < 400) intr48(0, a.r[0]);
     }},
    {"intr53", 0, 1, [](const Args& a) { intr53(a.r[0]); }},
    {"intr54", 0, 1, [](const Args& a) { intr54(a.r[0]); }},
    {"intr55", 0, 1, [](const Args& a) { intr55(a.r[0]); }},
    {"intr56", 0, 1, [](const Args& a) { intr56(a.r[0]); }},
    {"intr57", 0, 2, [](const Args& a) { intr57(a.r[0], a.r[1]); }},
    {"intr58", 0, 2, [](const Args& a) { intr58(a.r[0], a.r[1]); }},
    {"intr59", 0, 1, [](const Args& a) { intr59(a.r[0]); }},
    {"intr60", 0, 1, [](const Args& a) { intr60(a.r[0]); }},
    {"intr61", 0, 1, [](const Args& a) { intr61(a.r[0]); }},
    {"intr62", 0, 1, [](const Args& a) { intr62(a.r[0]); }},
    {"intr63", 0, 1, [](const Args& a) { intr63(a.r[0]); }},
    {"intr69", 1, 0, [](const Args& a) { intr69(a.i[0]); intr8(6, 'A'); }},
    {"intr70", 6, 0, [](const Args& a) {
       intr70(a.i[0], a.i[1], a.i[2], a.i[3], a.i[4], a.i[5]);
       intr71(6, text_zero);
       intr8(6, 10);
     }},
    {"intr71", 1, 0, [](const Args& a) { intr71(a.i[0], text_zero); }},
    {"intr72", 5, 0, [](const Args& a) { intr72(a.i[0], a.i[1], a.i[2], a.i[3], a.i[4]); }},
    {"intr73", 1, 0, [](const Args& a) { intr74(intr73(a.i[0])); }},
    {"intr74", 1, 0, [](const Args& a) { intr74(static_cast<Addr>(a.i[0])); }},
    {"intr75", 1, 0, [](const Args& a) { intr75(a.i[0]); intr75(0); }},
    {"intr76", 0, 0, [](const Args&) { intr76(); }},
    {"intr77", 1, 0, [](const Args& a) { intr77(a.i[0]); intr78(); intr77(0); }},
    {"intr78", 0, 0, [](const Args&) { intr78(); }},
    {"intr79", 1, 0, [](const Args& a) { intr79(a.i[0]); intr1(100); }},
    {"intr81", 5, 0, copy_picture},
    {"intr82", 0, 0, [](const Args&) { intr82(); }},
    {"intr83", 0, 0, [](const Args&) { intr83(); intr7(8); }},
    {"intr84", 3, 0, [](const Args& a) { intr84(a.i[0], a.i[1], a.i[2]); intr41(1, 1, 1); }},
    {"intr85", 0, 0, [](const Args&) { intr85(); }},
    {"intr86", 0, 0, [](const Args&) { intr86(); }},
    {"intr87", 0, 0, [](const Args&) { intr87(); }},
    {"intr88", 1, 0, [](const Args& a) { intr88(a.i[0]); }},
    {"intr89", 0, 0, [](const Args&) { intr89(); }},
    {"intr90", 4, 0, [](const Args& a) { intr90(a.i[0], a.i[1], a.i[2], a.i[3]); }},
    {"intr91", 1, 0, [](const Args& a) { intr91(a.i[0]); }},
    {"intr92", 1, 0, [](const Args& a) {
       // The table is the built-in 8x16 font: heights up to 16 describe it.
       if (a.i[0] >= 1 && a.i[0] <= 16) {
         intr92(a.i[0], intr91(0));
         intr8(6, 'A');
       }
     }},
    {"intr93", 0, 0, [](const Args&) { intr93(); }},
    {"intr94", 1, 0, [](const Args& a) { intr94(short_wait(a.i[0])); }},
    {"intr95", 0, 0, [](const Args&) { intr95(); }},
    {"intr96", 1, 0, [](const Args& a) { intr96(a.i[0]); }},
    {"intr97", 0, 0, [](const Args&) { intr97(); }},
    {"intr98", 0, 0, [](const Args&) { intr98(); }},
    {"intr99", 1, 0, [](const Args& a) { intr99(a.i[0]); }},
    {"intr100", 1, 0, [](const Args& a) { intr100(area, area + kArea / 2, in_area(a.i[0]) / 2); }},
    {"intr101", 2, 0, [](const Args& a) { intr101(area, a.i[0], in_area(a.i[1])); }},
    {"intr102", 1, 0, [](const Args& a) { intr102(a.i[0]); intr102(0); }},
    {"intr103", 0, 0, [](const Args&) { intr103(text_zero); }},
    {"mkarray", 3, 0, array},
};

Addr place(const char* s, std::size_t n) {
  const Addr a = intr73(static_cast<i32>(n));
  std::memcpy(fbrt::ptr(a), s, n);
  return a;
}

std::string first_word() {
  std::string w;
  for (;;) {
    const i32 c = intr7(8);
    if (c == 26 || c == ' ') return w;
    w += static_cast<char>(c);
  }
}

std::string describe(const char* name, const Args& a, int ints, int reals) {
  std::string s = name;
  s += "(";
  for (int k = 0; k < ints; ++k) s += std::to_string(a.i[k]) + ",";
  for (int k = 0; k < reals; ++k) s += std::to_string(a.r[k]) + ",";
  return s + ")";
}

}  // namespace

extern "C" i32 progrm() {
  watch.frame = fbrt::frame_enter(4096);
  const std::string name = first_word();
  intr17(0);
  text_zero = place("a.tmp\0", 6);
  text_packed = place("pac\xEB", 4);
  area = intr73(kArea);
  watch.block = intr73(4096);
  fill(watch.frame, 4096, 0x5A);
  fill(watch.block, 4096, 0xA5);
  watch.fonts = font_sum();
  watch.state = dseg;
  settle();

  // Leaving the application: abort with the result given as the next word,
  // and restart, which comes back here with the rerun flag set.
  if (name == "intr16") intr16(std::stoi(first_word()));
  if (name == "intr6") {
    if (intr19() == 0) intr6();
    dprintf(2, "sweep intr6: 1 calls\n");
    return 0;
  }
  if (name == "list") {
    for (const Entry& e : kEntries) dprintf(2, "%s\n", e.name);
    return 0;
  }
  for (const Entry& e : kEntries) {
    if (name != e.name) continue;
    // Ordinary values for the arguments not being swept.
    const Args normal{{3, 4, 5, 6, 1, 1}, {1.5, 2.5}};
    std::vector<Args> cases{normal};
    for (int k = 0; k < e.ints; ++k)
      for (i32 v : kInts) {
        Args a = normal;
        a.i[k] = v;
        cases.push_back(a);
      }
    for (int k = 0; k < e.reals; ++k)
      for (double v : kReals) {
        Args a = normal;
        a.r[k] = v;
        cases.push_back(a);
      }
    for (std::size_t v = 0; v < std::size(kInts); ++v) {
      Args a = normal;
      for (i32& x : a.i) x = kInts[v];
      for (double& x : a.r) x = kReals[v];
      cases.push_back(a);
    }
    for (const Args& a : cases) {
      const std::string call = describe(e.name, a, e.ints, e.reals);
      e.call(a);
      check(call);
      settle();
    }
    dprintf(2, "sweep %s: %zu calls\n", e.name, cases.size());
    return 0;
  }
  dprintf(2, "sweep: no intrinsic %s\n", name.c_str());
  return 1;
}
