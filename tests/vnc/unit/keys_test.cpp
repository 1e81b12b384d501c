// The bytes fbvnc types for a key: what the Linux console sends, and for
// every key of the library's key table the code the keyboard device
// decodes from them. (The process test types them all through fbvnc into a
// program that reads device 1.)
#include "keys.h"

#include <gtest/gtest.h>
#include <rfb/keysym.h>

#include "devices/keycodes.h"

namespace {

using fbvnc::console_bytes;
using fbvnc::Held;
using fbvnc::Keyboard;

constexpr Held kNone{}, kShift{true, false, false}, kCtrl{false, true, false},
    kAlt{false, false, true};

// The key code the library decodes from a sequence that starts with ESC.
std::int32_t code_of(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\x1b') return -1;
  std::uint32_t v = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return fbrt::keycode(v);
}

TEST(Keys, EveryKeyOfTheLibrarysTableGivesItsCode) {
  struct Case {
    std::uint32_t keysym;
    Held held;
    std::int32_t code;
  };
  const Case cases[] = {
      {'q', kAlt, 16},           {'p', kAlt, 25},           {'a', kAlt, 30},
      {'l', kAlt, 38},           {'z', kAlt, 44},           {'m', kAlt, 50},
      {XK_F1, kNone, 59},        {XK_F5, kNone, 63},        {XK_F6, kNone, 64},
      {XK_F10, kNone, 68},       {XK_Pause, kNone, 69},     {XK_Home, kNone, 71},
      {XK_Up, kNone, 72},        {XK_Page_Up, kNone, 73},   {XK_Left, kNone, 75},
      {XK_KP_Begin, kNone, 76},  {XK_Right, kNone, 77},     {XK_End, kNone, 79},
      {XK_Down, kNone, 80},      {XK_Page_Down, kNone, 81}, {XK_Insert, kNone, 82},
      {XK_Delete, kNone, 83},    {XK_F1, kShift, 84},       {XK_F4, kShift, 87},
      {XK_F8, kShift, 91},       {XK_F13, kNone, 84},       {XK_KP_Up, kNone, 72},
      {XK_KP_Delete, kNone, 83}, {XK_Up, kShift, 72},       {XK_Up, kCtrl, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keysym 0x" + std::to_string(c.keysym));
    EXPECT_EQ(code_of(console_bytes(c.keysym, c.held)), c.code);
  }
}

TEST(Keys, CharactersAndControlKeysAreTheConsolesBytes) {
  struct Case {
    std::uint32_t keysym;
    Held held;
    std::string bytes;
  };
  const Case cases[] = {
      {'a', kNone, "a"},
      {'A', kShift, "A"},
      {'7', kNone, "7"},
      {XK_Return, kNone, "\r"},
      {XK_KP_Enter, kNone, "\r"},
      {XK_BackSpace, kNone, "\x7f"},
      {XK_Tab, kNone, "\t"},
      {XK_Escape, kNone, "\x1b"},
      {'c', kCtrl, "\x03"},
      {'C', Held{true, true, false}, "\x03"},
      {'[', kCtrl, "\x1b"},
      {' ', kCtrl, std::string(1, '\0')},
      {'2', kCtrl, std::string(1, '\0')},
      {'6', kCtrl, "\x1e"},
      {'8', kCtrl, "\x7f"},
      {'x', Held{false, true, true}, "\x1b\x18"},
      {XK_KP_5, kNone, "5"},
      {XK_eacute, kNone, "\xc3\xa9"},
      {0x010020AC, kNone, "\xe2\x82\xac"},  // the euro sign, a Unicode keysym
      {XK_F11, kNone, "\x1b[23~"},
      {XK_F12, kNone, "\x1b[24~"},
      // The console's keymap sends nothing for Shift with F9 to F12 (F21 to
      // F24), nor for a modifier alone.
      {XK_F9, kShift, ""},
      {XK_Shift_L, kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("keysym 0x" + std::to_string(c.keysym));
    EXPECT_EQ(console_bytes(c.keysym, c.held), c.bytes);
  }
}

TEST(Keys, TheKeyboardKeepsTheModifiersHeldAndTypesOnPress) {
  Keyboard k;
  EXPECT_EQ(k.event(XK_Alt_L, true), "");
  EXPECT_EQ(k.event(XK_Control_R, true), "");
  EXPECT_EQ(k.event('a', true), "\x1b\x01");
  EXPECT_EQ(k.event('a', false), "");
  EXPECT_EQ(k.event(XK_Control_R, false), "");
  EXPECT_EQ(k.event('a', true),
            "\x1b"
            "a");
  EXPECT_EQ(k.event(XK_Alt_L, false), "");
  // One Shift of two let go: the other still holds.
  EXPECT_EQ(k.event(XK_Shift_L, true), "");
  EXPECT_EQ(k.event(XK_Shift_R, true), "");
  EXPECT_EQ(k.event(XK_Shift_L, false), "");
  EXPECT_EQ(code_of(k.event(XK_F2, true)), 85);
  EXPECT_EQ(k.event(XK_Shift_R, false), "");
  EXPECT_EQ(code_of(k.event(XK_F2, true)), 60);
  // Meta is Alt where a client's desktop maps it so.
  EXPECT_EQ(k.event(XK_Meta_L, true), "");
  EXPECT_EQ(code_of(k.event('q', true)), 16);
}

}  // namespace
