// The graphics text device's per-pixel cost: an 8x16 glyph with different
// foreground and background, and a one-row scroll of an 80x30 window, each
// beside a baseline of as many calls of a plain clip-and-store function; and
// a page of text through intr71 beside the bare loop that stores the same
// rows. The pairs are named NAME and NAME_baseline.
#include <benchmark/benchmark.h>
#include <fbrt/intrinsics.h>

#include <cstring>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/textdev.h"

namespace {

using namespace fbrt;

// A 640x480 screen at 8 bits with two pages in the application window, the
// run state as a mode switch leaves it, the text device reset.
void screen_640x480x8() {
  static Addr memory = 0;
  reset_run_state();
  if (!memory) memory = window::block_alloc(640 * 480 * 2);
  std::memset(ptr(memory), 0, 640 * 480 * 2);
  dseg.framebuf = memory;
  dseg.scrwidth = 640;
  dseg.scrheight = 480;
  dseg.scrheight2 = 960;
  dseg.scrdepth = 8;
  dseg.bytesPerLine = 640;
  dseg.fontheight = dseg.fontheight6 = 16;
  openo6();
}

// What the point operation costs at least: a call that clips and stores.
[[gnu::noinline]] void store(std::int32_t x, std::int32_t y, std::int32_t colour) {
  const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
  if (uy >= dseg.scrheight2 || ux >= dseg.scrwidth) return;
  *ptr<std::uint8_t>(dseg.framebuf + uy * dseg.scrwidth + ux) = static_cast<std::uint8_t>(colour);
}

void text_glyph_8x16(benchmark::State& state) {
  screen_640x480x8();
  intr69(0x0107);
  for (auto _ : state) {
    dseg.penx = 320;
    dseg.peny = 240;
    chout6('W');
  }
  benchmark::DoNotOptimize(peek8(dseg.framebuf + 240 * 640 + 321));
}
BENCHMARK(text_glyph_8x16);

void text_glyph_8x16_baseline(benchmark::State& state) {
  screen_640x480x8();
  for (auto _ : state)
    for (std::int32_t r = 0; r < 16; ++r)
      for (std::int32_t k = 0; k < 8; ++k) store(320 + k, 240 + r, (r ^ k) & 1 ? 7 : 1);
  benchmark::DoNotOptimize(peek8(dseg.framebuf + 240 * 640 + 321));
}
BENCHMARK(text_glyph_8x16_baseline);

// A line feed on the last row of the whole-screen window: 29 rows of 16
// pixel rows copied up, one row filled, all 640 pixels wide.
void text_scroll_80x30(benchmark::State& state) {
  screen_640x480x8();
  for (auto _ : state) {
    dseg.penx = 0;
    dseg.peny = 29 * 16;
    chout6(10);
  }
  benchmark::DoNotOptimize(peek8(dseg.framebuf));
}
BENCHMARK(text_scroll_80x30);

void text_scroll_80x30_baseline(benchmark::State& state) {
  screen_640x480x8();
  for (auto _ : state)
    for (std::int32_t y = 0; y < 480; ++y)
      for (std::int32_t x = 0; x < 640; ++x) store(x, y, y);
  benchmark::DoNotOptimize(peek8(dseg.framebuf));
}
BENCHMARK(text_scroll_80x30_baseline);

// A page of 80 x 30 characters of the 8x8 font in two colours, written a
// row of text at a time as a program writes it (intr71 on device 0x106).
constexpr int kColumns = 80, kRows = 30;
Addr page_text() {
  static Addr text = 0;
  if (!text) {
    text = window::block_alloc((kColumns + 1) * kRows);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c)
        poke8(text + r * (kColumns + 1) + c, 32 + (r * kColumns + c) % 95);
      poke8(text + r * (kColumns + 1) + kColumns, 0);
    }
  }
  return text;
}

void text_page_8x8(benchmark::State& state) {
  screen_640x480x8();
  intr69(0x010F);
  const Addr text = page_text();
  for (auto _ : state) {
    intr43(0, 0);
    for (int r = 0; r < kRows; ++r) intr71(0x106, text + r * (kColumns + 1));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(text_page_8x8);

// The same rows, eight bytes a glyph row: each the font's bits spread to a
// byte mask by a table and the two colours chosen by it.
void text_page_8x8_baseline(benchmark::State& state) {
  screen_640x480x8();
  std::uint64_t masks[256];
  for (unsigned v = 0; v < 256; ++v) {
    masks[v] = 0;
    for (unsigned k = 0; k < 8; ++k)
      if (v & (0x80u >> k)) masks[v] |= std::uint64_t{0xFF} << (8 * k);
  }
  const std::uint64_t fg = 0x0F0F0F0F0F0F0F0Full, bg = 0x0101010101010101ull;
  const Addr text = page_text();
  const std::uint8_t* font = ptr<std::uint8_t>(dseg.pfont8);
  for (auto _ : state) {
    std::uint8_t* screen = ptr<std::uint8_t>(dseg.framebuf);
    for (int r = 0; r < kRows; ++r) {
      const std::uint8_t* line = ptr<std::uint8_t>(text + r * (kColumns + 1));
      for (int c = 0; line[c] != 0; ++c)
        for (int y = 0; y < 8; ++y) {
          const std::uint64_t m = masks[font[line[c] * 8 + y]];
          const std::uint64_t row = (fg & m) | (bg & ~m);
          std::memcpy(screen + (r * 8 + y) * 640 + c * 8, &row, 8);
        }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(text_page_8x8_baseline);

}  // namespace
