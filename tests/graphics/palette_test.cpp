// The default palette, palette requests and the class-16 text colours.
#include "graphics/palette.h"

#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include "core/dseg.h"
#include "support/runstate.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"

namespace {

using fbrt::dseg;

// Holds whatever scale its maker uses: listed() fills it with levels from 0 to 252,
// default_register() with raw register values whose level sits in the high byte. Shift the listed
// side left by 8 before comparing the two.
struct Levels {
  int red, green, blue;
};

Levels default_register(int reg) {
  const auto& p = fbrt::statics.palstruc;
  return {p.palred[reg], p.palgrn[reg], p.palblu[reg]};
}

// The palette as listed, level by level, for every register.
Levels listed(int reg) {
  static const Levels standard[16] = {
      {0, 0, 0},     {0, 0, 168},     {0, 168, 0},    {0, 168, 168},  {168, 0, 0},   {168, 0, 168},
      {168, 84, 0},  {168, 168, 168}, {84, 84, 84},   {84, 84, 252},  {84, 252, 84}, {84, 252, 252},
      {252, 84, 84}, {252, 84, 252},  {252, 252, 84}, {252, 252, 252}};
  static const int greys[16] = {0,   20,  32,  44,  56,  68,  80,  96,
                                112, 128, 144, 160, 180, 200, 224, 252};
  // Each row is one run of 24 registers, its five levels ordered from weakest to strongest. The
  // red, green and blue tables below pick a level by index 0 to 4.
  static const int blocks[9][5] = {
      {0, 64, 124, 188, 252}, {124, 156, 188, 220, 252}, {180, 196, 216, 232, 252},
      {0, 28, 56, 84, 112},   {56, 68, 84, 96, 112},     {80, 88, 96, 104, 112},
      {0, 16, 32, 48, 64},    {32, 40, 48, 56, 64},      {44, 48, 52, 60, 64}};
  // One turn of the colour wheel in 24 steps. Green and blue are this same ramp moved on by 8 and
  // 16 places, so a change to one table has to be made in all three.
  static const int red[24] = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                              4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int green[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                                4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
  static const int blue[24] = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
  if (reg < 16) return standard[reg];
  if (reg < 32) return {greys[reg - 16], greys[reg - 16], greys[reg - 16]};
  // Nine blocks of 24 registers after the first 32 end at 247. This test has to come before the
  // division, since 248 would give b = 9 and index past the last block.
  if (reg >= 248) return {0, 0, 0};
  // Register 100 gives b = 68 / 24 = 2 and k = 68 % 24 = 20, so red takes index 0 and green and
  // blue index 4 of {180, ..., 252}: the levels 180, 252, 252.
  const int b = (reg - 32) / 24, k = (reg - 32) % 24;
  return {blocks[b][red[k]], blocks[b][green[k]], blocks[b][blue[k]]};
}

TEST(Palette, EveryDefaultRegisterHasItsListedLevelsInTheHighByte) {
  fbrt::test::fresh_run_state();
  const auto& p = fbrt::statics.palstruc;
  EXPECT_EQ(p.start, 0u);
  EXPECT_EQ(p.len, 256u);
  EXPECT_EQ(p.red, fbrt::addr(p.palred));
  EXPECT_EQ(p.blue, fbrt::addr(p.palblu));
  EXPECT_EQ(p.transp, 0u);
  for (int reg = 0; reg < 256; ++reg) {
    const Levels want = listed(reg), got = default_register(reg);
    EXPECT_EQ(got.red, want.red << 8) << reg;
    EXPECT_EQ(got.green, want.green << 8) << reg;
    EXPECT_EQ(got.blue, want.blue << 8) << reg;
  }
}

TEST(Palette, TheDeviceGetsTheDefaultPaletteAtAModeSwitch) {
  fbrt::test::VirtualFb fb;
  fbrt::test::output_of([] { intr45(0x13); });
  const auto h = fb.header();
  // Literal levels, independent of listed(): one standard colour, three from the colour blocks and
  // one from the black tail.
  const std::pair<int, Levels> regs[] = {{6, {168, 84, 0}},
                                         {36, {252, 0, 252}},
                                         {40, {252, 0, 0}},
                                         {100, {180, 252, 252}},
                                         {250, {0, 0, 0}}};
  for (const auto& [reg, l] : regs) {
    EXPECT_EQ(h.red[reg], l.red * 256) << reg;
    EXPECT_EQ(h.green[reg], l.green * 256) << reg;
    EXPECT_EQ(h.blue[reg], l.blue * 256) << reg;
  }
}

TEST(Palette, SetRegisterTakesEachArgumentModulo256) {
  fbrt::test::VirtualFb fb;
  fbrt::test::output_of([] { intr45(0x101); });
  struct Case {
    int reg, red, green, blue;
    int at, r, g, b;
  };
  // Register 300 wraps to 44 and -1 to 255. A level is reduced first and then moved to the high
  // byte, so 256 gives 0, 511 gives 255 * 256 = 65280 and 128 gives 32768.
  const Case cases[] = {
      {300, 256, 255, 1, 44, 0, 65280, 256},
      {-1, -1, 511, 128, 255, 65280, 65280, 32768},
      {7, 10, 20, 30, 7, 2560, 5120, 7680},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intr90(c.reg, c.red, c.green, c.blue), 0);
    const auto h = fb.header();
    EXPECT_EQ(h.red[c.at], c.r) << c.reg;
    EXPECT_EQ(h.green[c.at], c.g) << c.reg;
    EXPECT_EQ(h.blue[c.at], c.b) << c.reg;
    EXPECT_EQ(dseg.regstruc.start, static_cast<std::uint32_t>(c.at));
    EXPECT_EQ(dseg.redval, c.r);
  }
  // Register 45 next to the one changed keeps its default.
  EXPECT_EQ(fb.header().red[45], fbrt::statics.palstruc.palred[45]);
}

TEST(Palette, StandardColoursAsFiveSixFive) {
  // Each entry is the default register cut to 5, 6 and 5 bits. Register 6 is 168, 84, 0: 168 >> 3
  // = 21 and 84 >> 2 = 21, so 21 << 11 | 21 << 5 = 0xAAA0.
  const std::uint16_t listed16[16] = {0x0000, 0x0015, 0x0540, 0x0555, 0xA800, 0xA815,
                                      0xAAA0, 0xAD55, 0x52AA, 0x52BF, 0x57EA, 0x57FF,
                                      0xFAAA, 0xFABF, 0xFFEA, 0xFFFF};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(fbrt::attr16[n], listed16[n]) << n;
}

}  // namespace
