#include "keys.h"

#include <rfb/keysym.h>

#include <iterator>

namespace fbvnc {

namespace {

constexpr char kEsc = '\x1b';

struct Sequence {
  std::uint32_t keysym;
  const char* after_esc;
};

// Cursor, editing and function keys. The console sends the same for the
// keypad's keys with Num Lock off; Shift, Ctrl and Alt do not change these
// (on the console Alt with an arrow or a function key switches consoles,
// which a VNC client has no use for, so the key goes through as it is).
constexpr Sequence kSpecial[] = {
    {XK_Up, "[A"},          {XK_Down, "[B"},          {XK_Right, "[C"},      {XK_Left, "[D"},
    {XK_Home, "[1~"},       {XK_Insert, "[2~"},       {XK_Delete, "[3~"},    {XK_End, "[4~"},
    {XK_Page_Up, "[5~"},    {XK_Page_Down, "[6~"},    {XK_Begin, "[G"},      {XK_Pause, "[P"},
    {XK_KP_Up, "[A"},       {XK_KP_Down, "[B"},       {XK_KP_Right, "[C"},   {XK_KP_Left, "[D"},
    {XK_KP_Home, "[1~"},    {XK_KP_Insert, "[2~"},    {XK_KP_Delete, "[3~"}, {XK_KP_End, "[4~"},
    {XK_KP_Page_Up, "[5~"}, {XK_KP_Page_Down, "[6~"}, {XK_KP_Begin, "[G"},
};

// F1 to F12, and F13 to F20, which the console's keymap gives Shift+F1 to
// Shift+F8. Shift+F9 to Shift+F12 are F21 to F24, for which it sends
// nothing.
constexpr const char* kFunction[] = {
    "[[A",  "[[B",  "[[C",  "[[D",  "[[E",  "[17~", "[18~", "[19~", "[20~", "[21~",
    "[23~", "[24~", "[25~", "[26~", "[28~", "[29~", "[31~", "[32~", "[33~", "[34~",
};

// The keypad's characters with Num Lock on.
struct Typed {
  std::uint32_t keysym;
  char c;
};
constexpr Typed kKeypad[] = {
    {XK_KP_0, '0'},        {XK_KP_1, '1'},        {XK_KP_2, '2'},       {XK_KP_3, '3'},
    {XK_KP_4, '4'},        {XK_KP_5, '5'},        {XK_KP_6, '6'},       {XK_KP_7, '7'},
    {XK_KP_8, '8'},        {XK_KP_9, '9'},        {XK_KP_Decimal, '.'}, {XK_KP_Add, '+'},
    {XK_KP_Subtract, '-'}, {XK_KP_Multiply, '*'}, {XK_KP_Divide, '/'},  {XK_KP_Enter, '\r'},
    {XK_KP_Space, ' '},    {XK_KP_Tab, '\t'},     {XK_KP_Equal, '='},
};

// The keys whose characters are control characters of their own: Enter is
// CR, and Backspace DEL, which the library reads as BS.
constexpr Typed kControl[] = {
    {XK_Return, '\r'},       {XK_BackSpace, '\x7f'}, {XK_Tab, '\t'},
    {XK_ISO_Left_Tab, '\t'}, {XK_Escape, kEsc},      {XK_Linefeed, '\n'},
};

void utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character a keysym types: Latin-1 keysyms are their code points, and
// keysyms of the Unicode range carry theirs below 0x01000000. 0 for a key
// that types no character.
char32_t character(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return keysym - 0x01000000;
  return 0;
}

// Ctrl with a character, as the console's keymap has it: the letters and
// @ [ \ ] ^ _ give their control codes, Space and 2 give NUL, 3 to 7 give
// ESC to US, 8 and ? give DEL, / gives US.
bool control_of(char32_t c, char& out) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  if (c >= '@' && c <= '_') return out = static_cast<char>(c & 0x1F), true;
  if (c == ' ' || c == '2') return out = 0, true;
  if (c >= '3' && c <= '7') return out = static_cast<char>(c - '3' + kEsc), true;
  if (c == '8' || c == '?') return out = '\x7f', true;
  if (c == '/') return out = 0x1F, true;
  return false;
}

}  // namespace

std::string console_bytes(std::uint32_t keysym, Held held) {
  for (const Sequence& s : kSpecial)
    if (s.keysym == keysym) return std::string(1, kEsc) + s.after_esc;
  if (keysym >= XK_F1 && keysym <= XK_F20) {
    std::uint32_t n = keysym - XK_F1;
    if (held.shift && n < 12) n += 12;
    return n < std::size(kFunction) ? std::string(1, kEsc) + kFunction[n] : std::string();
  }
  std::string out;
  for (const Typed& t : kKeypad)
    if (t.keysym == keysym) out = t.c;
  for (const Typed& t : kControl)
    if (t.keysym == keysym) out = t.c;
  if (out.empty()) {
    const char32_t c = character(keysym);
    if (c == 0) return out;
    char control = 0;
    if (held.ctrl && control_of(c, control))
      out = control;
    else
      utf8(c, out);
  }
  // The console's Alt sends ESC before what the key sends.
  return held.alt ? kEsc + out : out;
}

std::string Keyboard::event(std::uint32_t keysym, bool down) {
  switch (keysym) {
    case XK_Shift_L:
      shift_l_ = down;
      return "";
    case XK_Shift_R:
      shift_r_ = down;
      return "";
    case XK_Control_L:
      ctrl_l_ = down;
      return "";
    case XK_Control_R:
      ctrl_r_ = down;
      return "";
    // Clients send Meta for Alt where the desktop maps it so.
    case XK_Alt_L:
    case XK_Meta_L:
      alt_l_ = down;
      return "";
    case XK_Alt_R:
    case XK_Meta_R:
      alt_r_ = down;
      return "";
    default:
      break;
  }
  if (!down) return "";
  return console_bytes(keysym, Held{shift_l_ || shift_r_, ctrl_l_ || ctrl_r_, alt_l_ || alt_r_});
}

}  // namespace fbvnc
