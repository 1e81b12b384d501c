// One pass of the clock's time loop at 640x480 against the plainest code that
// makes the same stores: 6 x 2112 calls of a function that clips and stores
// one byte, and one reading of the time of day.
#include <benchmark/benchmark.h>
#include <fbrt/intrinsics.h>
#include <sys/time.h>

#include <cstring>

#include "core/dseg.h"
#include "core/heap.h"
#include "core/window.h"
#include "face.h"

namespace {

using fbrt::dseg;

constexpr std::uint32_t kWidth = 640, kHeight = 480;

// Pixel memory for both pages in the window, with dseg as a switch to the
// clock's 640x480 mode leaves it.
void screen() {
  static fbrt::Addr memory = 0;
  fbrt::reset_run_state();
  fbrt::reset_heap();
  if (memory == 0) memory = fbrt::window::block_alloc(std::size_t{kWidth} * kHeight * 2);
  dseg.framebuf = memory;
  dseg.scrwidth = kWidth;
  dseg.scrheight = kHeight;
  dseg.scrheight2 = 2 * kHeight;
  dseg.scrdepth = 8;
  dseg.bytesPerLine = kWidth;
  std::memset(fbrt::ptr(memory), 0, std::size_t{kWidth} * kHeight * 2);
}

__attribute__((noinline)) void clip_and_store(std::int32_t x, std::int32_t y, std::int32_t colour) {
  if (static_cast<std::uint32_t>(y) >= dseg.scrheight2 ||
      static_cast<std::uint32_t>(x) >= dseg.scrwidth)
    return;
  fbrt::ptr<std::uint8_t>(dseg.framebuf)[static_cast<std::uint32_t>(y) * dseg.scrwidth +
                                         static_cast<std::uint32_t>(x)] =
      static_cast<std::uint8_t>(colour);
}

void clock_pass(benchmark::State& state) {
  screen();
  fbrt::load_constants();
  tubeclock::EnterGlobals();
  tubeclock::SelectMode('1');
  tubeclock::DrawFace();
  for (auto _ : state) {
    tubeclock::TimePass();
    benchmark::ClobberMemory();
  }
}

// The same six 48 x 44 windows, stored pixel by pixel.
void clock_pass_baseline(benchmark::State& state) {
  screen();
  constexpr std::int32_t kLeft[6] = {96, 163, 263, 330, 430, 497};
  for (auto _ : state) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    benchmark::DoNotOptimize(tv);
    for (std::int32_t left : kLeft)
      for (std::int32_t y = 225; y < 225 + 44; ++y)
        for (std::int32_t x = left; x < left + 48; ++x) clip_and_store(x, y, x ^ y);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(clock_pass);
BENCHMARK(clock_pass_baseline);

}  // namespace
