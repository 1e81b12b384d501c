// Drawing and memory intrinsics against the plainest code doing the same
// stores. Each NAME has a NAME_baseline; scripts/bench prints the ratios.
#include <benchmark/benchmark.h>
#include <fbrt/intrinsics.h>

#include <cstring>

#include "core/dseg.h"
#include "core/window.h"

namespace {

using fbrt::dseg;

constexpr std::uint32_t kWidth = 1024, kHeight = 768;

// Pixel memory for both pages in the window, with dseg as a mode switch of
// that geometry leaves it; room for the largest mode at 4 bytes a pixel.
void screen(std::uint32_t depth, std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
  static fbrt::Addr memory = 0;
  const std::uint32_t bpp = depth < 16 ? 1 : depth == 16 ? 2 : 4;
  if (memory == 0) {
    fbrt::reset_run_state();
    memory = fbrt::window::block_alloc(std::size_t{1280} * 1024 * 2 * 4);
  }
  dseg.framebuf = memory;
  dseg.scrwidth = width;
  dseg.scrheight = height;
  dseg.scrheight2 = 2 * height;
  dseg.scrdepth = depth;
  dseg.bytesPerLine = width * bpp;
  std::memset(fbrt::ptr(memory), 0, std::size_t{width} * height * 2 * bpp);
}

// A byte count the compiler cannot see, so that baselines call the C
// library's memset and memcpy as the intrinsics do instead of inlining a
// fixed-size expansion.
std::size_t opaque(std::size_t n) {
  benchmark::DoNotOptimize(n);
  return n;
}

template <class T>
__attribute__((noinline)) void clip_and_store(std::int32_t x, std::int32_t y, std::int32_t colour) {
  if (static_cast<std::uint32_t>(y) >= dseg.scrheight2 ||
      static_cast<std::uint32_t>(x) >= dseg.scrwidth)
    return;
  fbrt::ptr<T>(dseg.framebuf)[static_cast<std::uint32_t>(y) * dseg.scrwidth +
                              static_cast<std::uint32_t>(x)] = static_cast<T>(colour);
}

// 4096 points per iteration scattered over both pages, each a call from
// outside the library as an application makes it. With `clipped` a quarter
// of them lie below page 1.
enum class Where { inside, clipped };
template <class Point>
void points(benchmark::State& state, std::uint32_t depth, std::int32_t colour, Point point,
            Where where = Where::inside) {
  screen(depth);
  const std::int32_t rows = where == Where::inside ? 1023 : 2047;
  for (auto _ : state) {
    for (std::int32_t i = 0; i < 4096; ++i) point((i * 37) & 1023, (i * 11) & rows, colour + i);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 4096);
}

void intr41_class8(benchmark::State& s) { points(s, 8, 0, intr41); }
void intr41_class8_baseline(benchmark::State& s) { points(s, 8, 0, clip_and_store<std::uint8_t>); }
void intr41_class8_clipped(benchmark::State& s) { points(s, 8, 0, intr41, Where::clipped); }
void intr41_class8_clipped_baseline(benchmark::State& s) {
  points(s, 8, 0, clip_and_store<std::uint8_t>, Where::clipped);
}
void intr41_class16(benchmark::State& s) { points(s, 16, 0, intr41); }
void intr41_class16_baseline(benchmark::State& s) {
  points(s, 16, 0, clip_and_store<std::uint16_t>);
}
void intr41_class24(benchmark::State& s) { points(s, 24, 0x123456, intr41); }
void intr41_class24_baseline(benchmark::State& s) {
  points(s, 24, 0x123456, clip_and_store<std::uint32_t>);
}
void intr41_class32(benchmark::State& s) { points(s, 32, 0x80000000, intr41); }
void intr41_class32_baseline(benchmark::State& s) {
  points(s, 32, 0x80000000, clip_and_store<std::uint32_t>);
}

// The clear of the largest mode of the clock's menu.
void intr40_1280x1024_class8(benchmark::State& state) {
  screen(8, 1280, 1024);
  for (auto _ : state) {
    intr40();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 1024);
}
void intr40_1280x1024_class8_baseline(benchmark::State& state) {
  screen(8, 1280, 1024);
  for (auto _ : state) {
    std::memset(fbrt::ptr(dseg.framebuf), 0, opaque(std::size_t{1280} * 1024));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280 * 1024);
}

// A filled box as the clock draws it: full-width horizontal lines.
void intr42_hline_class8(benchmark::State& state) {
  screen(8);
  for (auto _ : state) {
    for (std::int32_t y = 0; y < 64; ++y) {
      intr43(0, y);
      intr42(kWidth - 1, y, 7);
    }
    benchmark::ClobberMemory();
  }
}
void intr42_hline_class8_baseline(benchmark::State& state) {
  screen(8);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < 64; ++y)
      std::memset(fbrt::ptr(dseg.framebuf + y * kWidth), 7, opaque(kWidth));
    benchmark::ClobberMemory();
  }
}

// A 256 x 256 picture at class 8, row by row.
fbrt::Addr picture() {
  static const fbrt::Addr p = fbrt::window::block_alloc(256 * 256);
  return p;
}
void intr81_class8(benchmark::State& state) {
  screen(8);
  for (auto _ : state) {
    intr81(64, 32, 256, 256, picture(), 0);
    benchmark::ClobberMemory();
  }
}
void intr81_class8_baseline(benchmark::State& state) {
  screen(8);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < 256; ++y)
      std::memcpy(fbrt::ptr(dseg.framebuf + (32 + y) * kWidth + 64), fbrt::ptr(picture() + y * 256),
                  opaque(256));
    benchmark::ClobberMemory();
  }
}

// 64 KiB between two areas, the destination one byte off alignment and
// not a multiple of 4 KiB away (which would make loads wait on stores).
constexpr std::uint32_t kBytes = 64 * 1024;
fbrt::Addr buffer() {
  static const fbrt::Addr b = fbrt::window::block_alloc(3 * kBytes + 4096);
  return b;
}
void intr100_64k(benchmark::State& state) {
  for (auto _ : state) {
    intr100(buffer() + kBytes + 2049, buffer(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void intr100_64k_baseline(benchmark::State& state) {
  for (auto _ : state) {
    std::memmove(fbrt::ptr(buffer() + kBytes + 2049), fbrt::ptr(buffer()), opaque(kBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void intr101_64k(benchmark::State& state) {
  for (auto _ : state) {
    intr101(buffer() + 1, 0x5A, kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void intr101_64k_baseline(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(fbrt::ptr(buffer() + 1), 0x5A, opaque(kBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(intr41_class8);
BENCHMARK(intr41_class8_baseline);
BENCHMARK(intr41_class8_clipped);
BENCHMARK(intr41_class8_clipped_baseline);
BENCHMARK(intr41_class16);
BENCHMARK(intr41_class16_baseline);
BENCHMARK(intr41_class24);
BENCHMARK(intr41_class24_baseline);
BENCHMARK(intr41_class32);
BENCHMARK(intr41_class32_baseline);
BENCHMARK(intr40_1280x1024_class8);
BENCHMARK(intr40_1280x1024_class8_baseline);
BENCHMARK(intr42_hline_class8);
BENCHMARK(intr42_hline_class8_baseline);
BENCHMARK(intr81_class8);
BENCHMARK(intr81_class8_baseline);
BENCHMARK(intr100_64k);
BENCHMARK(intr100_64k_baseline);
BENCHMARK(intr101_64k);
BENCHMARK(intr101_64k_baseline);

BENCHMARK_MAIN();
