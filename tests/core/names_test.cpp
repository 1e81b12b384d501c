// The public names and records of fbrt/names.h and fbrt/records.h held
// against the library's own tables and behaviour: the mode table, the key
// table, the error table, the run-state layout and the default palette.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

#include "core/dseg.h"
#include "core/errors.h"
#include "devices/keyboard.h"
#include "devices/keycodes.h"
#include "graphics/attribute.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "support/runstate.h"
#include "support/screen.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"
#include "system/mouse_fifo.h"

namespace {

using namespace fbrt;

// Tests here write to the run state directly (depth class, attribute, trap mask, mouse position),
// so SetUp renews it before each one. A test can change such a field without restoring it, and may
// not rely on what an earlier test left there.
class Names : public testing::Test {
 protected:
  void SetUp() override { test::fresh_run_state(); }
};

// The depth column is the library's depth class, not the bit count in the mode's name: the x1, x2
// and x4 modes are expected at class text16, and the x15 modes share rgb565 with the x16 ones. A
// new mode name needs its own row here to be checked.
TEST_F(Names, VideoModesAreTheRowsOfTheModeTable) {
  const struct {
    std::int32_t mode, width, height, depth;
  } rows[] = {
      {mode::vga_640x480x4, 640, 480, depth::text16},
      {mode::vesa_800x600x4, 800, 600, depth::text16},
      {mode::vesa_1024x768x4, 1024, 768, depth::text16},
      {mode::vesa_1280x1024x4, 1280, 1024, depth::text16},
      {mode::vga_320x200x8, 320, 200, depth::indexed},
      {mode::vesa_640x400x8, 640, 400, depth::indexed},
      {mode::vesa_640x480x8, 640, 480, depth::indexed},
      {mode::vesa_800x600x8, 800, 600, depth::indexed},
      {mode::vesa_1024x768x8, 1024, 768, depth::indexed},
      {mode::vesa_1280x1024x8, 1280, 1024, depth::indexed},
      {mode::vesa_320x200x16, 320, 200, depth::rgb565},
      {mode::vesa_640x480x16, 640, 480, depth::rgb565},
      {mode::vesa_800x600x16, 800, 600, depth::rgb565},
      {mode::vesa_1024x768x16, 1024, 768, depth::rgb565},
      {mode::vesa_1280x1024x16, 1280, 1024, depth::rgb565},
      {mode::vesa_320x200x24, 320, 200, depth::rgb888},
      {mode::vesa_640x480x24, 640, 480, depth::rgb888},
      {mode::vesa_800x600x24, 800, 600, depth::rgb888},
      {mode::vesa_1024x768x24, 1024, 768, depth::rgb888},
      {mode::vesa_1280x1024x24, 1280, 1024, depth::rgb888},
      {mode::text_40x25_grey, 320, 200, depth::text16},
      {mode::text_40x25, 320, 200, depth::text16},
      {mode::text_80x25_grey, 1280, 720, depth::rgb565},
      {mode::cga_320x200x2, 320, 200, depth::text16},
      {mode::cga_320x200x2_grey, 320, 200, depth::text16},
      {mode::cga_640x200x1, 640, 200, depth::text16},
      {mode::text_80x25_mono, 1280, 720, depth::text16},
      {mode::ega_320x200x4, 320, 200, depth::text16},
      {mode::ega_640x200x4, 640, 200, depth::text16},
      {mode::ega_640x350x1, 640, 350, depth::text16},
      {mode::ega_640x350x4, 640, 350, depth::text16},
      {mode::vga_640x480x1, 640, 480, depth::text16},
      {mode::svga_800x600x4, 800, 600, depth::text16},
      {mode::vesa_320x200x15, 320, 200, depth::rgb565},
      {mode::vesa_640x480x15, 640, 480, depth::rgb565},
      {mode::vesa_800x600x15, 800, 600, depth::rgb565},
      {mode::vesa_1024x768x15, 1024, 768, depth::rgb565},
      {mode::vesa_1280x1024x15, 1280, 1024, depth::rgb565},
      {mode::fallback, 640, 480, depth::indexed},
  };
  for (const auto& r : rows) {
    const VideoMode& row = find_mode(r.mode);
    // The checks below compare plain numbers, so the trace is what tells which mode failed.
    SCOPED_TRACE(r.mode);
    // A name the table does not hold would silently get the default row.
    EXPECT_EQ(row.mode, r.mode);
    EXPECT_EQ(row.width, r.width);
    EXPECT_EQ(row.height, r.height);
    EXPECT_EQ(row.depth, r.depth);
  }
  // mode::text has no row above, so only its presence in the table is checked here, not its
  // geometry.
  EXPECT_EQ(find_mode(mode::text).mode, mode::text);
  // Modes 0 to 3 answer with what showing the cursor answers.
  EXPECT_EQ(intr88(1), mode::text_result);
  // The geometry intrinsic maps a bit count to these classes: each class
  // given as the count is taken as it is.
  for (const std::int32_t d :
       {depth::text16, depth::indexed, depth::rgb565, depth::rgb888, depth::argb8888}) {
    // The virtual framebuffer is made anew for each class and goes out of scope at the end of the
    // pass, so no pass works on the screen set up by the one before.
    const test::VirtualFb fb;
    test::output_of([&] { intr84(320, 200, d); });
    EXPECT_EQ(static_cast<std::int32_t>(dseg.scrdepth), d) << d;
  }
}

// Packs the bytes into one word, the first byte highest, which is the form keycode takes. "[A"
// gives 0x5B41 and "[17~" gives 0x5B31377E. Four bytes fill the word, the longest sequence in the
// table below; a fifth would push the first one out. The cast to unsigned char keeps a byte above
// 127 from being sign-extended over the bytes already packed.
std::uint32_t after_esc(std::string_view bytes) {
  std::uint32_t v = 0;
  for (const char c : bytes) v = v << 8 | static_cast<unsigned char>(c);
  return v;
}

// The check runs both ways: names to decoded codes first, then the decoder's table back to names.
// The set gathers the codes confirmed on the way, so the last loop depends on the two before it
// having filled it.
TEST_F(Names, KeyNamesAreTheCodesTheConsoleSequencesDecodeTo) {
  const struct {
    std::int32_t code;
    std::string_view sequence;  // what the Linux text console sends after ESC
  } keys[] = {
      {key::f1, "[[A"},        {key::f2, "[[B"},        {key::f3, "[[C"},
      {key::f4, "[[D"},        {key::f5, "[[E"},        {key::f6, "[17~"},
      {key::f7, "[18~"},       {key::f8, "[19~"},       {key::f9, "[20~"},
      {key::f10, "[21~"},      {key::pause, "[P"},      {key::home, "[1~"},
      {key::up, "[A"},         {key::page_up, "[5~"},   {key::left, "[D"},
      {key::keypad_5, "[G"},   {key::right, "[C"},      {key::end, "[4~"},
      {key::down, "[B"},       {key::page_down, "[6~"}, {key::insert, "[2~"},
      {key::del, "[3~"},       {key::shift_f1, "[25~"}, {key::shift_f2, "[26~"},
      {key::shift_f3, "[28~"}, {key::shift_f4, "[29~"}, {key::shift_f5, "[31~"},
      {key::shift_f6, "[32~"}, {key::shift_f7, "[33~"}, {key::shift_f8, "[34~"},
  };
  std::set<std::int32_t> named;
  for (const auto& k : keys) {
    EXPECT_EQ(keycode(after_esc(k.sequence)), k.code) << k.sequence;
    named.insert(k.code);
  }
  // A lone letter after ESC is how the console sends Alt with that letter. Just the 26 lower-case
  // letters have a code; capitals, digits and control characters must give 0, so a caller can tell
  // that there is no such key.
  for (int c = 0; c < 128; ++c) {
    const char letter = static_cast<char>(c);
    const std::int32_t code = key::alt(letter);
    if (c >= 'a' && c <= 'z') {
      EXPECT_NE(code, 0) << letter;
      EXPECT_EQ(keycode(static_cast<std::uint32_t>(c)), code) << letter;
      named.insert(code);
    } else {
      EXPECT_EQ(code, 0) << c;
    }
  }
  // And every code the table decodes has a name.
  for (std::size_t slot = 0; slot < scntbl.size(); ++slot) {
    // A slot's index plus 16 is the key code, so slot 0 stands for code 16. A zero entry is an
    // unused slot. An entry added to the table without a name in the list above fails here.
    if (scntbl[slot] != 0) {
      EXPECT_TRUE(named.count(static_cast<std::int32_t>(slot) + 16)) << slot;
    }
  }
}

TEST_F(Names, CharacterNamesAreTheLibrarysOwn) {
  EXPECT_EQ(ch::escape, ESC);
  EXPECT_EQ(ch::enter, CR);
  EXPECT_EQ(ch::line_feed, LF);
  EXPECT_EQ(ch::bell, BEL);
  EXPECT_EQ(ch::backspace, BS);
  EXPECT_EQ(ch::tab, TAB);
  EXPECT_EQ(ch::ctrl_c, CTRL_C);
  // A form feed to the console clears it and puts the pen home.
  intr43(40, 32);
  // The pen was just moved to (40, 32), so the zeros checked below come from the form feed and not
  // from the fresh run state.
  intr8(device::console, ch::form_feed);
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_EQ(dseg.peny, 0);
}

// Error numbers start at 1 and the table at index 0, hence the n - 1 below: err::io is 3 and sits
// at errmsg[2]. Two errors share the text ": OVERFLOW", so the message alone would not catch those
// two being swapped; the number stored in the row does.
TEST_F(Names, ErrorNamesNumberTheMessageTable) {
  const struct {
    err::Number n;
    std::string_view message;
  } errors[] = {
      {err::div_by_zero, ": DIV BY 0"},
      {err::out_of_memory, ": OUT OF MEMORY"},
      {err::io, ": I/O"},
      {err::bad_opcode, ": BAD OPCODE"},
      {err::bad_intrinsic, ": BAD INTRINSIC"},
      {err::real_div_by_zero, ": DIV BY 0.0"},
      {err::overflow, ": OVERFLOW"},
      {err::underflow, ": UNDERFLOW"},
      {err::fix_overflow, ": FIX OVERFLOW"},
      {err::sqrt_negative, ": SQRT < 0.0"},
      {err::log_not_positive, ": LOG <= 0.0"},
      {err::exp_overflow, ": EXP OVERFLOW"},
      {err::real_overflow, ": OVERFLOW"},
      {err::atan2_zero, ": ATAN2(0.0,0.0)"},
      {err::video_mode, ": VIDEO MODE"},
  };
  // Checked before the loop, which indexes the table by name: an entry added to the table or to
  // the names alone breaks this equality.
  EXPECT_EQ(static_cast<std::size_t>(err::count), errmsg.size());
  for (const auto& e : errors) {
    EXPECT_EQ(errmsg[e.n - 1].number, e.n);
    EXPECT_EQ(errmsg[e.n - 1].message, e.message) << e.n;
  }
}

// A set bit in the mask given to intr17 makes that error throw Unwind; with the bit clear the call
// returns a fallback value. In both cases intr22 reports the error's number afterwards. The second
// mask is the reverse of the first, so I/O and division each get tried trapped and untrapped.
TEST_F(Names, TrapBitsDecideWhichErrorsAbort) {
  // Every error but I/O aborts: a device above 8 then returns its fallback.
  intr17(~err::trap(err::io));
  EXPECT_EQ(intr7(device::count), 3);
  EXPECT_EQ(intr22(), err::io);
  EXPECT_THROW(sdivx(1, 0), Unwind);
  EXPECT_EQ(intr22(), err::div_by_zero);

  intr17(err::trap(err::io));
  EXPECT_EQ(sdivx(1, 0), 2147483647);
  // EXPECT_THROW cannot look inside the exception, and the number it carries matters here, so the
  // catch is written out. The failure line is reached just when the call returns.
  try {
    intr7(device::count);
    ADD_FAILURE() << "error 3 returned with its trap bit set";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.result, err::io);
  }
  // A negative device number is refused like one past the end: with no traps the call returns the
  // fallback 3, and with all of them the same call throws.
  intr17(err::trap_none);
  EXPECT_EQ(intr7(-1), 3);
  intr17(err::trap_all);
  EXPECT_THROW(intr7(-1), Unwind);
}

// A number inside the table that has no device is not an error, unlike the out-of-range numbers in
// the trap test, which raise I/O.
TEST_F(Names, DevicesAreTheOnesTheTableServes) {
  // The string buffer device hands back what was written to it.
  intr8(device::string_buffer, 'x');
  EXPECT_EQ(intr7(device::string_buffer), 'x');
  // The numbers without a device do nothing and deliver the end of data.
  for (const std::int32_t d : {2, 4, 5, 7}) EXPECT_EQ(intr7(d), end_of_data) << d;
}

// The standard colours of the default palette, as 8-bit levels.
struct Level {
  std::int32_t reg, red, green, blue;
};

// The palette holds 16-bit components and the levels here are 8-bit, so the upper byte is compared
// and the lower one is ignored. The result type lets a failure name the register and the levels
// found, which a bare bool would not.
testing::AssertionResult palette_holds(const Level& l) {
  const PalStruc& p = statics.palstruc;
  const auto reg = static_cast<std::size_t>(l.reg);
  const int r = p.palred[reg] >> 8, g = p.palgrn[reg] >> 8, b = p.palblu[reg] >> 8;
  if (r == l.red && g == l.green && b == l.blue) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "register " << l.reg << " is " << r << ", " << g << ", " << b;
}

TEST_F(Names, ColourNamesAreRegistersOfTheDefaultPalette) {
  // The levels are six-bit values times four, so full intensity is 63 * 4 = 252 and not 255; 42
  // gives 168 and 21 gives 84.
  const Level levels[] = {
      {colour::black, 0, 0, 0},
      {colour::blue, 0, 0, 168},
      {colour::green, 0, 168, 0},
      {colour::cyan, 0, 168, 168},
      {colour::red, 168, 0, 0},
      {colour::magenta, 168, 0, 168},
      {colour::brown, 168, 84, 0},
      {colour::light_grey, 168, 168, 168},
      {colour::dark_grey, 84, 84, 84},
      {colour::light_blue, 84, 84, 252},
      {colour::light_green, 84, 252, 84},
      {colour::light_cyan, 84, 252, 252},
      {colour::light_red, 252, 84, 84},
      {colour::light_magenta, 252, 84, 252},
      {colour::yellow, 252, 252, 84},
      {colour::white, 252, 252, 252},
      {colour::grey(0), 0, 0, 0},
      {colour::grey(8), 112, 112, 112},
      {colour::grey(15), 252, 252, 252},
      {colour::pointer_fill, 252, 252, 252},
      {colour::wheel(0, colour::hue::blue), 0, 0, 252},
      {colour::wheel(0, colour::hue::magenta), 252, 0, 252},
      {colour::wheel(0, colour::hue::red), 252, 0, 0},
      {colour::wheel(0, colour::hue::yellow), 252, 252, 0},
      {colour::wheel(0, colour::hue::green), 0, 252, 0},
      {colour::wheel(0, colour::hue::cyan), 0, 252, 252},
      {colour::wheel(1, colour::hue::red), 252, 124, 124},
      {colour::wheel(2, colour::hue::cyan), 180, 252, 252},
      {colour::wheel(3, colour::hue::red), 112, 0, 0},
      {colour::wheel(8, colour::hue::blue), 44, 44, 64},
  };
  for (const Level& l : levels) EXPECT_TRUE(palette_holds(l));
  // At class 16 text takes the same colours as 5:6:5 pixels.
  const PalStruc& p = statics.palstruc;
  for (std::size_t n = 0; n < 16; ++n) {
    EXPECT_EQ(colour::rgb565(p.palred[n] >> 8, p.palgrn[n] >> 8, p.palblu[n] >> 8), attr16[n]) << n;
  }
}

TEST_F(Names, DirectColoursAreWhatTheDepthClassesStore) {
  // Each fake_screen call below also switches the depth class, so the colour written next must be
  // built for that class.
  test::fake_screen(16, 16, depth::rgb888);
  // intr41 stores a pixel and intr44 reads it back. The mask leaves the top byte out, as the
  // colour has just three components.
  intr41(1, 1, colour::rgb(0x12, 0x34, 0x56));
  EXPECT_EQ(static_cast<std::uint32_t>(intr44(1, 1)) & 0xFFFFFF, 0x123456u);
  // At class 32 the top byte is the opacity: none leaves the screen black,
  // full gives the colour (the blend may round each component down a step).
  test::fake_screen(16, 16, depth::argb8888);
  intr41(2, 2, colour::argb(0, 0xAB, 0xCD, 0xEF));
  EXPECT_EQ(static_cast<std::uint32_t>(intr44(2, 2)) & 0xFFFFFF, 0u);
  intr41(2, 2, colour::argb(255, 0xAB, 0xCD, 0xEF));
  const auto full = static_cast<std::uint32_t>(intr44(2, 2));
  EXPECT_NEAR(full >> 16 & 255, 0xAB, 2);
  EXPECT_NEAR(full >> 8 & 255, 0xCD, 2);
  EXPECT_NEAR(full & 255, 0xEF, 2);
  test::fake_screen(16, 16, depth::rgb565);
  intr41(3, 3, colour::rgb565(255, 255, 255));
  EXPECT_EQ(intr44(3, 3), 0xFFFF);
  // At class 0 the exclusive-or bit puts the screen back when drawn twice.
  test::fake_screen(16, 16, depth::text16);
  intr41(4, 4, colour::cyan);
  intr41(4, 4, colour::xor_bit | colour::red);
  // Reading between the two exclusive-or draws matters: if they did nothing at all, the last check
  // would still pass. Applying the same value twice cancels it, since a ^ b ^ b is a.
  EXPECT_EQ(intr44(4, 4), colour::cyan ^ colour::red);
  intr41(4, 4, colour::xor_bit | colour::red);
  EXPECT_EQ(intr44(4, 4), colour::cyan);
}

TEST_F(Names, AttributesDecodeIntoTheirTwoColours) {
  // The decoder goes by the depth class alone, so setting the field is enough and no screen is
  // needed. The same attribute, yellow on blue, is decoded at two classes: register numbers at
  // text16, finished pixels at rgb565.
  dseg.scrdepth = depth::indexed;
  TextColours c = decode_attribute(attr::make256(colour::wheel(0, colour::hue::red), 200));
  // The low byte of each reaches the pixel.
  EXPECT_EQ(c.foreground & 255, static_cast<std::uint32_t>(colour::wheel(0, colour::hue::red)));
  EXPECT_EQ(c.background & 255, 200u);
  dseg.scrdepth = depth::text16;
  c = decode_attribute(attr::make16(colour::yellow, colour::blue));
  EXPECT_EQ(c.foreground, static_cast<std::uint32_t>(colour::yellow));
  EXPECT_EQ(c.background, static_cast<std::uint32_t>(colour::blue));
  dseg.scrdepth = depth::rgb565;
  c = decode_attribute(attr::make16(colour::yellow, colour::blue));
  // Yellow is 252, 252, 84: 252 >> 3 is 31, 252 >> 2 is 63 and 84 >> 3 is 10, packed as 0xFFEA.
  // Blue's 168 >> 3 is 21, or 0x0015.
  EXPECT_EQ(c.foreground, 0xFFEAu);
  EXPECT_EQ(c.background, 0x0015u);
  // What opening the text device for output sets, by depth class.
  for (const auto& [d, normal] :
       {std::pair{depth::indexed, attr::normal}, std::pair{depth::rgb565, attr::normal},
        std::pair{depth::argb8888, attr::normal_direct}}) {
    test::fake_screen(64, 32, static_cast<std::uint32_t>(d));
    // A value that is none of the expected ones, so a match proves that intr14 wrote the
    // attribute. The screen is set up first because the normal attribute depends on the depth
    // class.
    dseg.attrib = 0x1234;
    intr14(device::graphics_text);
    EXPECT_EQ(dseg.attrib, static_cast<std::uint32_t>(normal)) << d;
  }
}

TEST_F(Names, WindowModesAtTheWindowsEdges) {
  // Worked from a pen at (0, 0) with 8-pixel cells: two characters bring x to 16, the window's
  // edge. The third then goes to the next row (8, 8), back to the start of the same row (8, 0), or
  // leaves the pen at 16 when clipped. Of the two line feeds, the first reaches y 8, the last row;
  // the second stays there by scrolling, returns to 0, or runs on to 16.
  const struct {
    std::int32_t mode;
    std::int32_t after_third_x, after_third_y;  // pen after a third character on a 2-column row
    std::int32_t after_feeds_y;                 // pen after line feeds past the last row
  } modes[] = {
      {windmode::scroll, 8, 8, 8},
      {windmode::wrap, 8, 0, 0},
      {windmode::clip, 16, 0, 16},
      {windmode::overrun, 8, 8, 16},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    test::fake_screen(64, 64, depth::indexed);
    intr70(0, 0, 1, 1, m.mode, 0);  // two columns, two rows of the 8x8 font
    for (int i = 0; i < 3; ++i) intr8(device::graphics_text, 'A');
    EXPECT_EQ(dseg.penx, m.after_third_x);
    EXPECT_EQ(dseg.peny, m.after_third_y);
    // The characters left the pen somewhere different in each mode, so it goes back to the corner
    // before the line feeds are counted.
    intr43(0, 0);
    intr8(device::graphics_text, ch::line_feed);
    intr8(device::graphics_text, ch::line_feed);
    EXPECT_EQ(dseg.peny, m.after_feeds_y);
  }
}

TEST_F(Names, FontSelectorsAndBuiltInFonts) {
  test::fake_screen(640, 480, depth::indexed);
  const struct {
    std::int32_t selector, height;
  } fonts[] = {{font::small, 8}, {font::medium, 14}, {font::by_height, 16}};
  for (const auto& f : fonts) {
    // The selector is combined with the device number in one argument. A carriage return is enough
    // to make the choice take effect, and it draws no glyph.
    intr8(device::graphics_text | f.selector, ch::enter);
    EXPECT_EQ(dseg.fontheight, f.height) << f.selector;
  }
  EXPECT_EQ(intr91(font::builtin_8x16), dseg.pfont16);
  EXPECT_EQ(intr91(font::builtin_8x8), dseg.pfont8);
  EXPECT_EQ(intr91(font::builtin_8x14), dseg.pfont14);
}

TEST_F(Names, ThePointersFillIsItsNamedColour) {
  test::fake_screen(64, 64, depth::indexed);
  // The position is set directly, without a mouse. On 64 rows, 32 from the top is also 64 - 32
  // from the bottom, so the arrow's row 2 lands on screen row 34 whichever way micey counts.
  dseg.micex = 10;
  dseg.micey = 32;  // mid-height, where the rows counted up and down meet
  intr77(1);
  // Row 2 of the arrow is "#.#": outline, fill, outline.
  EXPECT_EQ(intr44(10, 34), colour::black);
  EXPECT_EQ(intr44(11, 34), colour::pointer_fill);
  intr77(0);
}

// ---- Records

TEST_F(Names, ScreenRecordIsTheRunStatesScreenFields) {
  // The record mirrors a stretch of the run state that begins at scrwidth, so offsets are taken
  // from there. Moving or inserting a field in either structure stops the build instead of
  // shifting values silently.
  static_assert(offsetof(Dseg, scrdepth) - offsetof(Dseg, scrwidth) ==
                offsetof(ScreenRecord, depth));
  static_assert(offsetof(Dseg, framebuf) - offsetof(Dseg, scrwidth) ==
                offsetof(ScreenRecord, framebuf));
  static_assert(offsetof(Dseg, peny) - offsetof(Dseg, scrwidth) == offsetof(ScreenRecord, pen_y));
  static_assert(offsetof(Dseg, scrdepth0) - offsetof(Dseg, scrwidth) ==
                offsetof(ScreenRecord, start_depth));
  static_assert(offsetof(Dseg, scrheight2) - offsetof(Dseg, scrwidth) ==
                offsetof(ScreenRecord, drawable_height));
  static_assert(offsetof(Dseg, bytesPerLine) - offsetof(Dseg, scrwidth) ==
                offsetof(ScreenRecord, bytes_per_line));
  const Addr pixels = test::fake_screen(320, 200, depth::indexed);
  // Different numbers for width, height and depth, so that exchanged fields would show up.
  dseg.scrwidth0 = 1024;
  dseg.scrheight0 = 600;
  dseg.scrdepth0 = 32;
  intr43(7, 9);
  const ScreenRecord s = screen_record();
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 200);
  EXPECT_EQ(s.depth, depth::indexed);
  EXPECT_EQ(s.framebuf, pixels);
  EXPECT_EQ(s.pen_x, 7);
  EXPECT_EQ(s.pen_y, 9);
  EXPECT_EQ(s.start_width, 1024);
  EXPECT_EQ(s.start_height, 600);
  EXPECT_EQ(s.start_depth, 32);
  // Twice the 200 visible rows.
  EXPECT_EQ(s.drawable_height, 400);
  EXPECT_EQ(s.bytes_per_line, static_cast<std::int32_t>(dseg.bytesPerLine));
}

TEST_F(Names, PanRecordIsWhatTheKernelsScreenInfoStartsWith) {
  // Two layouts are pinned here: where the run of fields starts within the run state, counted from
  // scrwidth, and that the record agrees with the kernel's structure. The values 1 to 8 below
  // follow the order of the fields, so a swapped pair shows.
  static_assert(offsetof(Dseg, xres) - offsetof(Dseg, scrwidth) == pan_record_offset);
  static_assert(offsetof(PanRecord, xres_virtual) == offsetof(fb_var_screeninfo, xres_virtual));
  static_assert(offsetof(PanRecord, yoffset) == offsetof(fb_var_screeninfo, yoffset));
  static_assert(offsetof(PanRecord, bits_per_pixel) == offsetof(fb_var_screeninfo, bits_per_pixel));
  static_assert(offsetof(PanRecord, grayscale) == offsetof(fb_var_screeninfo, grayscale));
  dseg.xres = 1;
  dseg.yres = 2;
  dseg.xvres = 3;
  dseg.yvres = 4;
  dseg.xoff = 5;
  dseg.yoff = 6;
  dseg.pixbits = 7;
  dseg.grays = 8;
  const PanRecord p = pan_record();
  EXPECT_EQ(p.xres, 1u);
  EXPECT_EQ(p.yres, 2u);
  EXPECT_EQ(p.xres_virtual, 3u);
  EXPECT_EQ(p.yres_virtual, 4u);
  EXPECT_EQ(p.xoffset, 5u);
  EXPECT_EQ(p.yoffset, 6u);
  EXPECT_EQ(p.bits_per_pixel, 7u);
  EXPECT_EQ(p.grayscale, 8u);
}

TEST_F(Names, DateTimeIsOneLocalReading) {
  // This call has to come first, as the comparison uses the seconds it left in dseg.time_t.
  // Reading the clock again could land in the next second.
  const DateTime d = date_time();
  const std::time_t seconds = dseg.time_t[0];
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // The year is one byte counted from 1900, so 2024 is 124.
  EXPECT_EQ(d.year, static_cast<std::uint8_t>(tm.tm_year));
  EXPECT_EQ(d.month, tm.tm_mon + 1);
  EXPECT_EQ(d.day, tm.tm_mday);
  EXPECT_EQ(d.hour, tm.tm_hour);
  EXPECT_EQ(d.minute, tm.tm_min);
  EXPECT_EQ(d.second, tm.tm_sec);
  // The second word holds microseconds: 999999 / 10000 gives 99, so the result stays within 0 to
  // 99.
  EXPECT_EQ(d.hundredths, dseg.time_t[1] / 10000);
  EXPECT_EQ(d.weekday, tm.tm_wday);
}

TEST_F(Names, MouseRecordsFollowThePackets) {
  // The screen's size sets the starting position, its middle at (320, 240), which the sums below
  // rely on.
  test::fake_screen(640, 480, depth::indexed);
  const test::MouseFifo fifo;
  ASSERT_EQ(intr85(), -1);
  // A packet read for the movement counts, but does not move the position.
  fifo.move(7, -1, button::right);
  const MovementRecord v = movement_record();
  EXPECT_EQ(v.dx, 7);
  EXPECT_EQ(v.dy, -1);
  // Sent after the first packet has been consumed as movement. From the middle, x is 320 - 5 = 315
  // and y is 240 - 2 = 238. Had the first packet moved the position too, the result would be (322,
  // 239).
  fifo.move(-5, 2, button::left | button::middle);
  const MouseRecord m = mouse_record();
  EXPECT_EQ(m.x, 315);
  EXPECT_EQ(m.y, 238);  // a screen row: the packet moved the mouse up from the middle
  EXPECT_EQ(m.buttons, button::left | button::middle);
}

}  // namespace
