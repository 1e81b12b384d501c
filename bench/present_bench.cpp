// Presenting an emulated screen of 640x480 at 8 bits on a 1920x1080
// display (factor 2): a whole frame converted, against a memcpy of the bytes
// it writes; and the full comparison of a page where nothing changed, against
// the whole frame.
// scripts/bench prints each NAME against NAME_baseline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/convert.h"
#include "display/page_copy.h"

namespace {

using namespace fbrt::present;

constexpr std::uint32_t kWidth = 640, kHeight = 480, kDisplayW = 1920, kDisplayH = 1080;

const fbrt::PixelFormat& device(std::uint32_t bits) { return fbrt::drawn_format(bits); }

// The page, a palette and the display frame, touched once so that the
// kernel's first-touch faults stay out of the measurements.
struct Setup {
  explicit Setup(std::uint32_t bits)
      : conv(kWidth, kHeight, 1, device(bits), kDisplayW, kDisplayH),
        line(kDisplayW * bits / 8),
        page(std::size_t{kWidth} * kHeight),
        frame(std::size_t{line} * kDisplayH, 0) {
    Palette p;
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<std::uint16_t>(i * 257);
      p.green[i] = static_cast<std::uint16_t>((255 - i) * 257);
      p.blue[i] = static_cast<std::uint16_t>((i * 5 & 255) * 257);
    }
    conv.set_palette(p);
    for (std::size_t i = 0; i < page.size(); ++i)
      page[i] = static_cast<std::uint8_t>(i * 7 + i / kWidth);
    copy.reset(kWidth, kHeight);
    copy.take_all(page.data());
  }
  // The bytes a whole frame writes: the picture, 1280 x 960 pixels.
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
  std::vector<std::uint8_t> changed(kHeight, 0);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kHeight; ++y)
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

BENCHMARK(present_full_8_to_32_x2);
BENCHMARK(present_full_8_to_32_x2_baseline);
BENCHMARK(present_full_8_to_16_x2);
BENCHMARK(present_full_8_to_16_x2_baseline);
BENCHMARK(present_unchanged_all_rows);
BENCHMARK(present_unchanged_all_rows_baseline);

}  // namespace
