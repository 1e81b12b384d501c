// Moves text in and out of the string buffer device (8), so that real input
// and output can be checked without a terminal.
#pragma once

#include <fbrt/intrinsics.h>

#include <string>
#include <string_view>

namespace fbrt::test {

inline constexpr int kStrbuf = 8;
inline constexpr int kEndOfData = 26;

// Empties the ring, then writes the text for a later read.
inline void strbuf_feed(std::string_view text) {
  intr14(kStrbuf);
  for (const char c : text) intr8(kStrbuf, static_cast<unsigned char>(c));
}

// Everything not yet read, up to the end of data.
inline std::string strbuf_rest() {
  std::string out;
  for (int c = intr7(kStrbuf); c != kEndOfData; c = intr7(kStrbuf)) out += static_cast<char>(c);
  return out;
}

// What intr48 writes for x with the format (before, after).
inline std::string strbuf_written(std::int32_t before, std::int32_t after, double x) {
  intr52(before, after);
  intr14(kStrbuf);
  intr48(kStrbuf, x);
  return strbuf_rest();
}

}  // namespace fbrt::test
