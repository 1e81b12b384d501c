#include "devices/keycodes.h"

#include <string_view>

namespace fbrt {

namespace {

constexpr std::uint32_t packed(std::string_view after_esc) {
  std::uint32_t v = 0;
  for (const char c : after_esc) v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

struct Key {
  int code;
  std::string_view after_esc;
};

// Alt with a lower-case letter arrives as ESC and the letter; the codes are
// the PC keyboard's for the letter rows, which is why they have gaps.
constexpr std::string_view kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr int kLetterRowCodes[] = {16, 30, 44};

// Function, cursor and editing keys as the Linux text console sends them.
constexpr Key kKeys[] = {
    {59, "[[A"},  {60, "[[B"},  {61, "[[C"},  {62, "[[D"},  {63, "[[E"},  {64, "[17~"},
    {65, "[18~"}, {66, "[19~"}, {67, "[20~"}, {68, "[21~"}, {69, "[P"},   {71, "[1~"},
    {72, "[A"},   {73, "[5~"},  {75, "[D"},   {76, "[G"},   {77, "[C"},   {79, "[4~"},
    {80, "[B"},   {81, "[6~"},  {82, "[2~"},  {83, "[3~"},  {84, "[25~"}, {85, "[26~"},
    {86, "[28~"}, {87, "[29~"}, {88, "[31~"}, {89, "[32~"}, {90, "[33~"}, {91, "[34~"},
};

constexpr std::array<std::uint32_t, 76> build() {
  std::array<std::uint32_t, 76> t{};
  for (int row = 0; row < 3; ++row) {
    int code = kLetterRowCodes[row];
    for (const char letter : kLetterRows[row]) t[code++ - kFirstKeyCode] = packed({&letter, 1});
  }
  for (const Key& k : kKeys) t[k.code - kFirstKeyCode] = packed(k.after_esc);
  return t;
}

}  // namespace

constinit const std::array<std::uint32_t, 76> scntbl = build();

std::int32_t keycode(std::uint32_t after_esc) {
  // An empty slot stands for "no sequence", so nothing may match it (ESC
  // followed by NUL bytes would otherwise deliver a code that has no key).
  if (after_esc == 0) return 0;
  for (std::size_t i = 0; i < scntbl.size(); ++i) {
    if (scntbl[i] == after_esc) return static_cast<std::int32_t>(i) + kFirstKeyCode;
  }
  return 0;
}

bool EscapeSequence::take(std::uint8_t c) {
  if (ended_) return false;
  const bool part = length_ == 0 || (c >= 0x20 && c <= 0x7E);
  if (!part) {
    ended_ = true;
    return false;
  }
  bytes_ = bytes_ << 8 | c;
  ++length_;
  if (length_ == 1) {
    ended_ = c != '[';
  } else if (length_ == 2 && c == '[') {
    function_key_ = true;
  } else {
    // Parameter and intermediate bytes (0x20 to 0x3F) go on to a final byte.
    ended_ = function_key_ || c >= 0x40;
  }
  return true;
}

std::int32_t EscapeSequence::code() const {
  constexpr int kLongest = 4;  // the table holds no longer sequence
  return length_ > kLongest ? 0 : keycode(bytes_);
}

}  // namespace fbrt
