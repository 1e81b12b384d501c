// Video modes on the virtual framebuffer: the mode table, the geometry the
// device is given, pages, and what a refused or unmappable geometry does.
#include "graphics/modes.h"

#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/dseg.h"
#include "display/display.h"
#include "graphics/font_height.h"
#include "graphics/screen.h"
#include "graphics/setfbp.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"

namespace {

using fbrt::dseg;
using fbrt::test::output_of;
using fbrt::test::VirtualFb;

// The last cursor request written: 'h' shown, 'l' hidden, 0 none.
char cursor_state(const std::string& out) {
  // The marker is five characters long, so the byte at offset 5 is the letter that ends the
  // request. Searching from the end finds the final request when a switch writes several, and the
  // size check covers output cut off right after the marker.
  const auto at = out.rfind("\x1b[?25");
  return at == std::string::npos || at + 5 >= out.size() ? 0 : out[at + 5];
}

// The depth here is the class the library draws by, which can be narrower than the pixels the
// device is given.
struct Row {
  std::int32_t mode;
  std::uint32_t width, height, depth;
};

// Modes 99 and -1 stand for numbers with no row of their own, which get 640x480 at 8 bits. The row
// for mode 3 holds only while the start-up screen is 1280x720 at 16 bits, since that mode takes
// its geometry from there.
constexpr Row kTable[] = {
    {0x0, 320, 200, 0},      {0x1, 320, 200, 0},      {0x2, 1280, 720, 16},
    {0x4, 320, 200, 0},      {0x5, 320, 200, 0},      {0x6, 640, 200, 0},
    {0x7, 1280, 720, 0},     {0xD, 320, 200, 0},      {0xE, 640, 200, 0},
    {0xF, 640, 350, 0},      {0x10, 640, 350, 0},     {0x11, 640, 480, 0},
    {0x12, 640, 480, 0},     {0x13, 320, 200, 8},     {0x6A, 800, 600, 0},
    {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x102, 800, 600, 0},
    {0x103, 800, 600, 8},    {0x104, 1024, 768, 0},   {0x105, 1024, 768, 8},
    {0x106, 1280, 1024, 0},  {0x107, 1280, 1024, 8},  {0x10D, 320, 200, 16},
    {0x10E, 320, 200, 16},   {0x10F, 320, 200, 24},   {0x110, 640, 480, 16},
    {0x111, 640, 480, 16},   {0x112, 640, 480, 24},   {0x113, 800, 600, 16},
    {0x114, 800, 600, 16},   {0x115, 800, 600, 24},   {0x116, 1024, 768, 16},
    {0x117, 1024, 768, 16},  {0x118, 1024, 768, 24},  {0x119, 1280, 1024, 16},
    {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24}, {99, 640, 480, 8},
    {-1, 640, 480, 8},       {0x3, 1280, 720, 16},
};

// Class 0 still takes a whole byte per pixel and class 24 takes four, so both 0 and 8 give 8 bits,
// and both 24 and 32 give 32.
std::uint32_t device_bits(std::uint32_t depth) { return depth > 16 ? 32 : depth < 16 ? 8 : 16; }

TEST(Modes, EveryTableRowGivesItsGeometryWithTwoPages) {
  // One device serves the whole table, so each row is also a switch away from the row before it,
  // and mode 3 at the end must still find the start-up geometry after all the others.
  VirtualFb fb;
  for (const Row& r : kTable) {
    std::int32_t result = 0;
    output_of([&] { result = intr45(r.mode); });
    SCOPED_TRACE(r.mode);
    // As unsigned, -1 is 4294967295 and so is returned unchanged like other modes from 4 up.
    EXPECT_EQ(result, static_cast<std::uint32_t>(r.mode) < 4 ? 104 : r.mode);
    EXPECT_EQ(dseg.scrwidth, r.width);
    EXPECT_EQ(dseg.scrheight, r.height);
    EXPECT_EQ(dseg.scrheight2, 2 * r.height);
    EXPECT_EQ(dseg.scrdepth, r.depth);
    const auto h = fb.header();
    EXPECT_EQ(h.var.xres, r.width);
    EXPECT_EQ(h.var.xres_virtual, r.width);
    EXPECT_EQ(h.var.yres, r.height);
    EXPECT_EQ(h.var.yres_virtual, 2 * r.height);
    EXPECT_EQ(h.var.bits_per_pixel, device_bits(r.depth));
    // For mode 0x118, 1024 pixels of 32 bits make lines of 4096 bytes, and two pages of 768 such
    // lines make 6291456 bytes.
    EXPECT_EQ(dseg.bytesPerLine, r.width * device_bits(r.depth) / 8);
    EXPECT_EQ(fbrt::screen_bytes(), std::size_t{r.width} * r.height * 2 * device_bits(r.depth) / 8);
    // After a switch the palette calls go through the same descriptor as the framebuffer; before
    // the first switch the palette handle is -1.
    EXPECT_EQ(dseg.fbfd, dseg.palfbfd);
    EXPECT_EQ(dseg.xres, r.width);
    EXPECT_EQ(dseg.yvres, r.height);
    EXPECT_EQ(dseg.pixbits, device_bits(r.depth));
  }
}

TEST(Modes, EightBitModesLoadTheDefaultPaletteAndHideTheCursor) {
  struct Case {
    std::int32_t mode;
    std::size_t bytes;
    std::int32_t font;
    std::int32_t columns, rows;  // of the text window
  };
  // The byte counts cover both pages: 320 x 200 x 2 is 128000. Columns are the width over 8 and
  // rows the height over the font height, rounded down: 600 / 16 leaves 37 whole rows, and the
  // half row below them is outside the window.
  const Case cases[] = {{0x13, 128000, 8, 40, 25},
                        {0x101, 614400, 16, 80, 30},
                        {0x103, 960000, 16, 100, 37},
                        {0x105, 1572864, 16, 128, 48},
                        {0x107, 2621440, 16, 160, 64}};
  for (const Case& c : cases) {
    VirtualFb fb;
    // A value other than the default, so that reading 7 afterwards shows that the switch itself
    // reset the attribute.
    dseg.attrib = 0x1234;
    std::int32_t result = 0;
    const std::string out = output_of([&] { result = intr45(c.mode); });
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(result, c.mode);
    EXPECT_EQ(fbrt::screen_bytes(), c.bytes);
    EXPECT_EQ(dseg.fontheight, c.font);
    EXPECT_EQ(dseg.fontheight6, c.font);
    EXPECT_EQ(dseg.windx0, 0);
    EXPECT_EQ(dseg.windy0, 0);
    EXPECT_EQ(dseg.windx1, c.columns - 1);
    EXPECT_EQ(dseg.windy1, c.rows - 1);
    EXPECT_EQ(dseg.attrib, 7u);
    EXPECT_EQ(cursor_state(out), 'l');
    const auto h = fb.header();
    for (int reg : {0, 6, 36, 100, 255}) {
      EXPECT_EQ(h.red[reg], fbrt::statics.palstruc.palred[reg]) << reg;
      EXPECT_EQ(h.green[reg], fbrt::statics.palstruc.palgrn[reg]) << reg;
      EXPECT_EQ(h.blue[reg], fbrt::statics.palstruc.palblu[reg]) << reg;
    }
    // The loop above compares the device with the library's own table, so a wrong table would pass
    // it. This pins one entry to a fixed number, an 8-bit level held in the high byte of a 16-bit
    // one.
    EXPECT_EQ(h.red[6], 168 << 8);
  }
}

TEST(Modes, ModeThreeRestoresTheStartupScreenWithTwoPagesAndShowsTheCursor) {
  VirtualFb fb;
  output_of([] { intr45(0x13); });
  // This has to follow a mode switch, because without a palette handle the call returns -1. The
  // red level 1 differs from the default 168, so a palette load by mode 3 would show.
  ASSERT_EQ(intr90(6, 1, 2, 3), 0);
  std::int32_t result = 0;
  const std::string out = output_of([&] { result = intr45(3); });
  EXPECT_EQ(result, 104);
  EXPECT_EQ(cursor_state(out), 'h');
  EXPECT_EQ(dseg.scrwidth, 1280u);
  EXPECT_EQ(dseg.scrheight, 720u);
  EXPECT_EQ(dseg.scrdepth, 16u);
  EXPECT_EQ(dseg.fontheight, 16);
  const auto h = fb.header();
  EXPECT_EQ(h.var.bits_per_pixel, 16u);
  EXPECT_EQ(h.var.yres_virtual, 1440u);
  // No palette load at class 16: register 6 keeps what intr90 put there.
  EXPECT_EQ(h.red[6], 1 << 8);
}

TEST(Modes, ModeTwoIgnoresTheStartupGeometry) {
  // The start-up screen differs from 1280x720x16 on purpose; with the usual one, modes 2 and 3
  // would give the same result and could not be told apart.
  VirtualFb fb({.mode = "640x480x8"});
  ASSERT_EQ(dseg.scrwidth0, 640u);
  output_of([] { intr45(2); });
  EXPECT_EQ(dseg.scrwidth, 1280u);
  EXPECT_EQ(dseg.scrheight, 720u);
  EXPECT_EQ(dseg.scrdepth, 16u);
  output_of([] { intr45(3); });
  EXPECT_EQ(dseg.scrwidth, 640u);
  EXPECT_EQ(dseg.scrdepth, 8u);
}

TEST(Modes, UnknownModesKeepTheCursorHidden) {
  VirtualFb fb;
  // Only 0 to 3, taken as unsigned, show the cursor and give 104.
  for (std::int32_t mode : {99, -1, 0x7FFFFFFF, 4, 0}) {
    std::int32_t result = 0;
    const std::string out = output_of([&] { result = intr45(mode); });
    EXPECT_EQ(result, mode == 0 ? 104 : mode);
    EXPECT_EQ(cursor_state(out), mode == 0 ? 'h' : 'l') << mode;
  }
}

TEST(Modes, FontHeightFollowsTheScreenHeight) {
  // Both limits belong to the smaller font: 200 still gives 8 and 352 still gives 14, and one line
  // more moves to the next font.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{200, 8}, {201, 14}, {352, 14}, {353, 16}};
  for (auto [height, font] : cases) EXPECT_EQ(fbrt::font_height_for(height), font) << height;
}

TEST(Modes, DepthIsMaskedIntoAClass) {
  struct Case {
    std::int32_t depth;
    std::uint32_t cls, bits;
    bool palette;
  };
  // The low three bits are dropped, so 15 gives 8 and 4 gives 0. Once 32 is included, the smaller
  // bits add nothing, so 40 and 48 both give 32. The value 64 lies above the classes and leaves 0.
  const Case cases[] = {{15, 8, 8, true},    {24, 24, 32, false}, {40, 32, 32, false},
                        {48, 32, 32, false}, {64, 0, 8, true},    {4, 0, 8, true}};
  for (const Case& c : cases) {
    // Each case needs a new device: a palette loaded for one depth would stay in the colour map
    // and make the next case look as if it had loaded one too.
    VirtualFb fb;
    output_of([&] { intr84(800, 600, c.depth); });
    SCOPED_TRACE(c.depth);
    EXPECT_EQ(dseg.scrdepth, c.cls);
    const auto h = fb.header();
    EXPECT_EQ(h.var.bits_per_pixel, c.bits);
    EXPECT_EQ(dseg.bytesPerLine, 800 * c.bits / 8);
    // A new file's colour map is a grey ramp; the default palette differs at 6.
    EXPECT_EQ(h.red[6] == (168 << 8), c.palette);
  }
}

TEST(Modes, PagesPanTheDisplay) {
  VirtualFb fb;
  output_of([] { intr45(0x101); });
  // Only the parity of the page number counts, also for -1. The expected offset changes at each
  // step, so a call that did nothing would leave the previous offset and fail.
  const std::pair<std::int32_t, std::uint32_t> pages[] = {
      {1, 480}, {2, 0}, {3, 480}, {0, 0}, {-1, 480}};
  for (auto [page, yoffset] : pages) {
    EXPECT_EQ(intr99(page), 0) << page;
    EXPECT_EQ(fb.header().var.yoffset, yoffset) << page;
    EXPECT_EQ(dseg.yoff, yoffset);
  }
  EXPECT_EQ(intr98(), 0);
  // Page 1 starts one page into the memory.
  intr41(3, 480, 77);
  // Row 480 lands at byte 480 x 640 + 3 although page 1 is the one on display: drawing coordinates
  // count from the start of the memory, not from the page shown.
  EXPECT_EQ(fb.memory(640 * 480 + 3, 1)[0], 77);
  EXPECT_EQ(fb.memory(3, 1)[0], 0);
}

TEST(Modes, BeforeAModeSwitchThereIsOnePageAndNoPaletteHandle) {
  VirtualFb fb({.mode = "800x600x32"});
  EXPECT_EQ(dseg.scrwidth, 800u);
  EXPECT_EQ(dseg.scrheight, 600u);
  // Only one page is drawable here, where a mode switch would make this 1200.
  EXPECT_EQ(dseg.scrheight2, 600u);
  EXPECT_EQ(dseg.scrdepth, 32u);
  EXPECT_EQ(dseg.scrdepth0, 32u);
  EXPECT_EQ(dseg.bytesPerLine, 3200u);
  EXPECT_EQ(dseg.palfbfd, -1);
  EXPECT_NE(dseg.framebuf, 0u);
  EXPECT_EQ(dseg.yres, 720u);  // the pan record keeps its initial values
  // Page 1 asks for y offset 720 on a one-page screen: refused.
  EXPECT_EQ(intr99(1), -1);
  EXPECT_EQ(fb.header().var.yoffset, 0u);
  EXPECT_EQ(intr90(1, 2, 3, 4), -1);
  EXPECT_EQ(intr98(), 0);
}

TEST(Modes, TheScreenRecordIsElevenWordsInOrder) {
  VirtualFb fb;
  output_of([] { intr45(0x13); });
  intr43(5, 6);
  const fbrt::Addr r = intr97();
  // The order is width, height, depth, pixel address, pen x and y, the start-up width, height and
  // depth, the drawable rows of both pages, and the bytes per line. Mode 0x13 differs from the
  // start-up screen in all three dimensions, so current and start-up words cannot be swapped
  // unnoticed.
  const std::uint32_t expect[] = {320, 200, 8, dseg.framebuf, 5, 6, 1280, 720, 16, 400, 320};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(static_cast<std::uint32_t>(fbrt::peek32(r + 4 * i)), expect[i]) << i;
}

TEST(Modes, ARefusedGeometryIsReportedAndDrawingStaysInTheMemory) {
  // The device's memory holds the two pages of its start-up geometry, which
  // mode 0x13 asks for; the device refuses the second page all the same.
  VirtualFb fb({.mode = "320x200x8", .refuse = true});
  const std::string out = output_of([] { intr45(0x13); });
  EXPECT_NE(out.find("Error setting variable information.\n"), std::string::npos);
  EXPECT_EQ(out.find("Failed to mmap."), std::string::npos);
  const auto h = fb.header();
  EXPECT_EQ(h.var.xres, 320u);
  EXPECT_EQ(h.var.yres_virtual, 200u);
  // The library keeps the geometry it asked for.
  EXPECT_EQ(dseg.scrheight2, 400u);
  // The last pixel of the second page is byte 399 x 320 + 319 = 127999, the final one of the
  // 128000 that the memory holds.
  intr41(319, 399, 5);
  EXPECT_EQ(intr44(319, 399), 5);
}

// A device that refuses every geometry and cannot show an emulated screen
// (8 bits through a palette): drawing goes into memory no device shows,
// bounded so that no operation walks more than both pages of the largest
// mode at 4 bytes a pixel, however large the refused geometry.
TEST(Modes, ARefusedGeometryDrawsIntoBoundedMemoryNoDeviceShows) {
  // This is 10485760 bytes.
  constexpr std::uint64_t kBound = 1280ull * 1024 * 4 * 2;
  struct Case {
    std::int32_t width, height, depth;
    std::uint32_t rows;  // drawable rows
  };
  // At one byte a pixel, 4096 columns leave 10485760 / 4096 = 2560 rows instead of the 8192 of two
  // pages. A height of -2 must not end in an empty or endless screen either: it is cut to the
  // 10024 whole rows that fit at width 1046.
  const Case cases[] = {{4096, 4096, 8, 2560},
                        {1046, -2, 0, static_cast<std::uint32_t>(kBound / 1046)}};
  for (const Case& c : cases) {
    VirtualFb fb({.mode = "320x200x8", .refuse = true});
    SCOPED_TRACE(c.width);
    const std::string out = output_of([&] { intr84(c.width, c.height, c.depth); });
    EXPECT_NE(out.find("Error setting variable information.\n"), std::string::npos);
    EXPECT_NE(out.find("Failed to mmap.\n"), std::string::npos);
    ASSERT_NE(dseg.framebuf, 0u);
    EXPECT_EQ(dseg.scrheight2, c.rows);
    EXPECT_LE(fbrt::screen_bytes(), kBound);
    const std::int32_t last = static_cast<std::int32_t>(c.rows) - 1;
    intr41(0, 0, 9);
    intr41(c.width - 1, last, 10);
    // The line runs down column 1 through every drawable row, clear of the two corner points that
    // are read back below.
    intr43(1, 0);
    intr42(1, last, 11);
    EXPECT_EQ(intr44(0, 0), 9);
    EXPECT_EQ(intr44(1, last / 2), 11);
    EXPECT_EQ(intr44(c.width - 1, last), 10);
    // One row past the end reads as 0 rather than as whatever lies behind the memory.
    EXPECT_EQ(intr44(0, last + 1), 0);
    // Colour 9 went to the first pixel, so a zero in the device's first byte shows that the
    // drawing did not reach the device.
    EXPECT_EQ(fb.memory(0, 1)[0], 0);
  }
}

TEST(Modes, AScreenLargerThanTheMappingIsCutToIt) {
  VirtualFb fb;
  dseg.scrwidth = 100;
  dseg.scrdepth = 16;
  dseg.scrheight = 50;
  dseg.scrheight2 = 100;
  // Rows are 100 x 2 = 200 bytes, so the mapping holds 60 of them and 150 bytes more. The
  // incomplete row must not count as drawable, since its last pixels would lie outside the
  // mapping.
  fbrt::place_screen({dseg.framebuf, 100 * 2 * 60 + 150});
  EXPECT_EQ(dseg.scrheight2, 60u);
}

TEST(Modes, ExitPutsTheStartUpGeometryBack) {
  VirtualFb fb({.mode = "800x600x32"});
  for (std::int32_t mode : {0x101, 3}) {
    output_of([&] { intr45(mode); });
    // Panning to page 1 first makes the zero offset expected below a real change. In mode 3 the
    // visible geometry already equals the start-up one, so there only the offset and the virtual
    // height, 1200 back to 600, have to change.
    ASSERT_EQ(intr99(1), 0);
    fbrt::nopage2();
    const auto h = fb.header();
    EXPECT_EQ(h.var.xres, 800u) << mode;
    EXPECT_EQ(h.var.yres, 600u);
    EXPECT_EQ(h.var.xres_virtual, 800u);
    EXPECT_EQ(h.var.yres_virtual, 600u);
    EXPECT_EQ(h.var.yoffset, 0u);
    EXPECT_EQ(h.var.bits_per_pixel, 32u);
  }
}

TEST(Modes, AFramebufferThatCannotBeUsedIsReportedAtShutdown) {
  const std::string dir = testing::TempDir();
  const std::string text_file = dir + "/some-text";
  const std::pair<std::string, const char*> cases[] = {
      {"/dev/null", "is not a framebuffer"},
      {text_file, "holds no virtual framebuffer"},
  };
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  for (const auto& [device, reason] : cases) {
    // The file is written afresh for each case, because its exact content is checked after the
    // run.
    std::FILE* w = std::fopen(text_file.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fputs("keep me", w);
    std::fclose(w);
    {
      VirtualFb fb;
      setenv("FRAMEBUFFER", device.c_str(), 1);
      // The device is looked up again here, so the variable has to be set before this call.
      fbrt::setfbp();
      // The run goes on with the per-user virtual framebuffer.
      EXPECT_EQ(dseg.scrwidth, 1280u);
      intr41(1, 1, 0x1234);
      EXPECT_EQ(intr44(1, 1), 0x1234);
      testing::internal::CaptureStderr();
      fbrt::display::report();
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_NE(said.find(device), std::string::npos) << said;
      EXPECT_NE(said.find(reason), std::string::npos) << said;
      EXPECT_NE(said.find(dir + "/fbrt-fb0"), std::string::npos) << said;
      // A second report prints nothing: the message is given once and then dropped.
      testing::internal::CaptureStderr();
      fbrt::display::report();
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    char back[16] = {};
    std::FILE* f = std::fopen(text_file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The buffer has room for more than the 7 bytes written, so anything appended to the file
    // would show in the count, and its zero filling ends the string for the comparison.
    EXPECT_EQ(std::fread(back, 1, sizeof back, f), 7u);
    std::fclose(f);
    EXPECT_STREQ(back, "keep me");
    // Removing the per-user framebuffer makes the next case start without one left by this case.
    std::remove((dir + "/fbrt-fb0").c_str());
  }
  std::remove(text_file.c_str());
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(Modes, WithNoFramebufferAtAllDrawingGoesIntoMemoryNobodySees) {
  // No directory can be created under /proc, so the per-user framebuffer fails as well as the
  // named device.
  setenv("XDG_RUNTIME_DIR", "/proc/no-such-dir", 1);
  {
    VirtualFb fb;
    setenv("FRAMEBUFFER", "/proc/no-such-dir/fb", 1);
    fbrt::setfbp();
    ASSERT_NE(dseg.framebuf, 0u);
    EXPECT_EQ(dseg.scrheight2, 720u);
    intr41(1279, 719, 0x4321);
    EXPECT_EQ(intr44(1279, 719), 0x4321);
    // Clearing the screen must reach the last pixel of this memory too.
    intr40();
    EXPECT_EQ(intr44(1279, 719), 0);
    testing::internal::CaptureStderr();
    fbrt::display::report();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/proc/no-such-dir/fb could not be opened"), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was shown"), std::string::npos) << said;
    // Mode switches fail the same way and keep drawing inside memory.
    const std::string out = output_of([] { intr45(0x101); });
    EXPECT_NE(out.find("Failed to mmap.\n"), std::string::npos);
    // Row 959 is the last of the two 480-row pages, so the whole drawable area has memory behind
    // it.
    intr41(639, 959, 3);
    EXPECT_EQ(intr44(639, 959), 3);
  }
  // The environment belongs to the whole process, and tests run later in it would otherwise
  // inherit the unusable directory.
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
