// Presenting an emulated screen on a 1920x1080 display: a whole frame
// converted, against a memcpy of the bytes it writes (640x480 at 8 bits,
// factor 2) or a memset of the display rows it writes (every other
// source and display depth); and the full comparison of a page where
// nothing changed, against the whole frame. scripts/bench prints each NAME
// against NAME_baseline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/convert.h"
#include "display/page_copy.h"

namespace {

using namespace fbrt::present;

constexpr std::uint32_t kDisplayW = 1920, kDisplayH = 1080;

fbrt::PixelFormat device(std::uint32_t bits) {
  if (bits == 24) return {3, {16, 8, 0}, {8, 8, 0}, {0, 8, 0}};
  return fbrt::drawn_format(bits);
}

// The page, a palette and the display frame, touched once so that the
// kernel's first-touch faults stay out of the measurements.
struct Setup {
  Setup(std::uint32_t bits, std::uint32_t w = 640, std::uint32_t h = 480,
        std::uint32_t source_bits = 8)
      : conv(w, h, source_bits / 8, device(bits), kDisplayW, kDisplayH),
        line(kDisplayW * bits / 8),
        page(std::size_t{w} * h * (source_bits / 8)),
        frame(std::size_t{line} * kDisplayH, 0) {
    Palette p;
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<std::uint16_t>(i * 257);
      p.green[i] = static_cast<std::uint16_t>((255 - i) * 257);
      p.blue[i] = static_cast<std::uint16_t>((i * 5 & 255) * 257);
    }
    conv.set_palette(p);
    for (std::size_t i = 0; i < page.size(); ++i)
      page[i] = static_cast<std::uint8_t>(i * 7 + i / w);
    copy.reset(w * (source_bits / 8), h);
    copy.take_all(page.data());
  }
  // The bytes a whole frame writes: the picture's rows.
  std::size_t picture_bytes() const {
    return std::size_t{conv.placement().height} * conv.picture_row_bytes();
  }
  Converter conv;
  std::uint32_t line;
  std::vector<std::uint8_t> page;
  std::vector<std::uint8_t> frame;
  PageCopy copy;
  std::atomic<int> halt{0};
};

void whole_frame(benchmark::State& state, std::uint32_t bits) {
  Setup s(bits);
  for (auto _ : state) {
    s.copy.take_all(s.page.data());
    benchmark::DoNotOptimize(
        s.conv.write(s.copy.data(), nullptr, nullptr, s.frame.data(), s.line, s.halt));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.picture_bytes()));
}

// The conversion alone, the page converted as the presenter's copy holds it.
void converted_frame(benchmark::State& state, std::uint32_t w, std::uint32_t h,
                     std::uint32_t source_bits, std::uint32_t bits) {
  Setup s(bits, w, h, source_bits);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        s.conv.write(s.copy.data(), nullptr, nullptr, s.frame.data(), s.line, s.halt));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.picture_bytes()));
}

// The least a frame can cost: every display row of the picture stored once.
void memset_of_rows(benchmark::State& state, std::uint32_t w, std::uint32_t h,
                    std::uint32_t source_bits, std::uint32_t bits) {
  Setup s(bits, w, h, source_bits);
  const Placement& p = s.conv.placement();
  const std::size_t row = s.conv.picture_row_bytes();
  for (auto _ : state) {
    std::uint8_t* at =
        s.frame.data() + std::size_t{p.top} * s.line + std::size_t{p.left} * bits / 8;
    for (std::uint32_t y = 0; y < p.height; ++y, at += s.line) std::memset(at, 0x5A, row);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.picture_bytes()));
}

// The least a scaled-down frame can read: one load from each cache line of
// the source rows that are shown, nothing converted or written. Below 1x the
// source rows are longer than the display's, so these loads alone can cost
// more than the memset of the rows written.
void source_lines_read(benchmark::State& state, std::uint32_t w, std::uint32_t h,
                       std::uint32_t source_bits, std::uint32_t bits) {
  Setup s(bits, w, h, source_bits);
  const std::uint32_t shown = s.conv.placement().height;
  const std::size_t row = std::size_t{w} * source_bits / 8;
  constexpr std::size_t kLine = 64;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::uint32_t y = 0; y < shown; ++y) {
      const std::uint8_t* from = s.copy.data() + std::size_t{y} * h / shown * row;
      for (std::size_t x = 0; x < row; x += kLine) sum += from[x];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.picture_bytes()));
}

void memcpy_of_whole_frame(benchmark::State& state, std::uint32_t bits) {
  Setup s(bits);
  std::vector<std::uint8_t> from(s.picture_bytes(), 1);
  for (auto _ : state) {
    std::memcpy(s.frame.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}

// The full comparison of a still picture (twice a second, and for a wait
// for the next presentation): every row compared, nothing written.
void unchanged_frame(benchmark::State& state) {
  Setup s(32);
  constexpr std::uint32_t kRows = 480;
  std::vector<std::uint8_t> changed(kRows, 0);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kRows; ++y)
      if (s.copy.update(s.page.data(), y))
        state.SkipWithError("an unchanged page was found changed");
    benchmark::DoNotOptimize(
        s.conv.write(s.copy.data(), changed.data(), nullptr, s.frame.data(), s.line, s.halt));
  }
}

void present_full_8_to_32_x2(benchmark::State& s) { whole_frame(s, 32); }
void present_full_8_to_32_x2_baseline(benchmark::State& s) { memcpy_of_whole_frame(s, 32); }
void present_full_8_to_16_x2(benchmark::State& s) { whole_frame(s, 16); }
void present_full_8_to_16_x2_baseline(benchmark::State& s) { memcpy_of_whole_frame(s, 16); }
void present_unchanged_all_rows(benchmark::State& s) { unchanged_frame(s); }
void present_unchanged_all_rows_baseline(benchmark::State& s) { whole_frame(s, 32); }

// The direct-colour sources, each against a memset of its rows.
#define FBRT_PRESENT_CASE(name, w, h, from, to)                                    \
  void name(benchmark::State& s) { converted_frame(s, w, h, from, to); }           \
  void name##_baseline(benchmark::State& s) { memset_of_rows(s, w, h, from, to); } \
  BENCHMARK(name);                                                                 \
  BENCHMARK(name##_baseline)
FBRT_PRESENT_CASE(present_16_to_32_x1, 1024, 768, 16, 32);
FBRT_PRESENT_CASE(present_32_to_16_x1, 1024, 768, 32, 16);
FBRT_PRESENT_CASE(present_32_to_16_x2, 640, 480, 32, 16);
FBRT_PRESENT_CASE(present_16_to_32_x2, 640, 480, 16, 32);
FBRT_PRESENT_CASE(present_32_to_32_x2, 640, 480, 32, 32);
FBRT_PRESENT_CASE(present_16_to_16_x2, 640, 480, 16, 16);
FBRT_PRESENT_CASE(present_16_to_32_x5, 320, 200, 16, 32);
FBRT_PRESENT_CASE(present_32_to_16_x5, 320, 200, 32, 16);
FBRT_PRESENT_CASE(present_16_to_24_x2, 640, 480, 16, 24);
FBRT_PRESENT_CASE(present_32_to_24_x1, 1024, 768, 32, 24);
// Below 1x: 2560x1440 at 3/4.
FBRT_PRESENT_CASE(present_32_to_16_down, 2560, 1440, 32, 16);
FBRT_PRESENT_CASE(present_16_to_32_down, 2560, 1440, 16, 32);
// What the two above must read at the least, against the same memset.
void present_32_to_16_down_reads(benchmark::State& s) { source_lines_read(s, 2560, 1440, 32, 16); }
void present_32_to_16_down_reads_baseline(benchmark::State& s) {
  memset_of_rows(s, 2560, 1440, 32, 16);
}
void present_16_to_32_down_reads(benchmark::State& s) { source_lines_read(s, 2560, 1440, 16, 32); }
void present_16_to_32_down_reads_baseline(benchmark::State& s) {
  memset_of_rows(s, 2560, 1440, 16, 32);
}
BENCHMARK(present_32_to_16_down_reads);
BENCHMARK(present_32_to_16_down_reads_baseline);
BENCHMARK(present_16_to_32_down_reads);
BENCHMARK(present_16_to_32_down_reads_baseline);
// The palette at 5x, the smallest of the clock's modes.
FBRT_PRESENT_CASE(present_8_to_16_x5, 320, 200, 8, 16);
#undef FBRT_PRESENT_CASE

BENCHMARK(present_full_8_to_32_x2);
BENCHMARK(present_full_8_to_32_x2_baseline);
BENCHMARK(present_full_8_to_16_x2);
BENCHMARK(present_full_8_to_16_x2_baseline);
BENCHMARK(present_unchanged_all_rows);
BENCHMARK(present_unchanged_all_rows_baseline);

}  // namespace
