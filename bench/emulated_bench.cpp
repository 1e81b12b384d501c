// What recording the changes costs the drawing: each NAME draws on a screen
// whose changes are recorded (an emulated one, presented by the library),
// NAME_baseline the same on one whose changes are not (the device's own
// memory, the direct path). No presenter runs: its thread is awake, so no
// change has to wake it. Points change the pixel at every store; the
// clock's pass draws what is there already, as its time loop does.
#include <benchmark/benchmark.h>
#include <fbrt/intrinsics.h>

#include <cstring>

#include "core/dseg.h"
#include "core/heap.h"
#include "core/window.h"
#include "display/damage.h"
#include "face.h"
#include "graphics/textdev.h"

namespace {

using fbrt::dseg;

constexpr std::uint32_t kWidth = 640, kHeight = 480;

enum class Path { emulated, direct };

// Both pages of 640x480 at the depth in the window, with dseg as a mode
// switch leaves it.
void screen(std::uint32_t depth, Path path) {
  static fbrt::Addr memory = 0;
  fbrt::reset_run_state();
  fbrt::reset_heap();
  const std::uint32_t bpp = depth < 16 ? 1 : depth == 16 ? 2 : 4;
  if (memory == 0) memory = fbrt::window::block_alloc(std::size_t{kWidth} * kHeight * 2 * 4);
  std::memset(fbrt::ptr(memory), 0, std::size_t{kWidth} * kHeight * 2 * bpp);
  dseg.framebuf = memory;
  dseg.scrwidth = kWidth;
  dseg.scrheight = kHeight;
  dseg.scrheight2 = 2 * kHeight;
  dseg.scrdepth = depth;
  dseg.bytesPerLine = kWidth * bpp;
  dseg.fontheight = dseg.fontheight6 = 16;
  fbrt::openo6();
  fbrt::damage::untrack();
  if (path == Path::emulated) fbrt::damage::track(memory, kWidth * bpp, 2 * kHeight);
}

// 4096 points scattered over page 0, each of another colour than the time
// before.
void points(benchmark::State& state, std::uint32_t depth, std::int32_t colour, Path path) {
  screen(depth, path);
  std::int32_t round = 0;
  for (auto _ : state) {
    ++round;
    for (std::int32_t i = 0; i < 4096; ++i)
      intr41((i * 37) % 640, (i * 11) % 480, colour + i + round);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 4096);
  fbrt::damage::untrack();
}

// A box of 64 full-width rows, as the clock draws its boxes.
void rows(benchmark::State& state, Path path) {
  screen(8, path);
  for (auto _ : state) {
    for (std::int32_t y = 0; y < 64; ++y) {
      intr43(0, y);
      intr42(kWidth - 1, y, 7);
    }
    benchmark::ClobberMemory();
  }
  fbrt::damage::untrack();
}

void glyphs(benchmark::State& state, Path path) {
  screen(8, path);
  intr69(0x0107);
  for (auto _ : state) {
    dseg.penx = 320;
    dseg.peny = 240;
    fbrt::chout6('W');
  }
  benchmark::DoNotOptimize(fbrt::peek8(dseg.framebuf + 240 * 640 + 321));
  fbrt::damage::untrack();
}

void clock_pass(benchmark::State& state, Path path) {
  screen(8, path);
  fbrt::load_constants();
  tubeclock::EnterGlobals();
  tubeclock::SelectMode('1');
  tubeclock::DrawFace();
  for (auto _ : state) {
    tubeclock::TimePass();
    benchmark::ClobberMemory();
  }
  fbrt::damage::untrack();
}

void emulated_intr41_class8(benchmark::State& s) { points(s, 8, 0, Path::emulated); }
void emulated_intr41_class8_baseline(benchmark::State& s) { points(s, 8, 0, Path::direct); }
void emulated_intr41_class24(benchmark::State& s) { points(s, 24, 0x123456, Path::emulated); }
void emulated_intr41_class24_baseline(benchmark::State& s) {
  points(s, 24, 0x123456, Path::direct);
}
void emulated_intr42_rows(benchmark::State& s) { rows(s, Path::emulated); }
void emulated_intr42_rows_baseline(benchmark::State& s) { rows(s, Path::direct); }
void emulated_glyph_8x16(benchmark::State& s) { glyphs(s, Path::emulated); }
void emulated_glyph_8x16_baseline(benchmark::State& s) { glyphs(s, Path::direct); }
void emulated_clock_pass(benchmark::State& s) { clock_pass(s, Path::emulated); }
void emulated_clock_pass_baseline(benchmark::State& s) { clock_pass(s, Path::direct); }

BENCHMARK(emulated_intr41_class8);
BENCHMARK(emulated_intr41_class8_baseline);
BENCHMARK(emulated_intr41_class24);
BENCHMARK(emulated_intr41_class24_baseline);
BENCHMARK(emulated_intr42_rows);
BENCHMARK(emulated_intr42_rows_baseline);
BENCHMARK(emulated_glyph_8x16);
BENCHMARK(emulated_glyph_8x16_baseline);
BENCHMARK(emulated_clock_pass);
BENCHMARK(emulated_clock_pass_baseline);

}  // namespace
