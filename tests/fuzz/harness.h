// What the fuzz targets share: standard input fed from a pipe, standard
// output captured in a file, pixel memory fenced by inaccessible pages, and a
// reader that takes typed values from the fuzzer's bytes.
#pragma once

#include <fbrt/memory.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "support/fake_terminal.h"

namespace fbrt::fuzz {

// The longest input fed through standard input.
inline constexpr std::size_t kMaxStdin = 60000;

// Standard input as the unit tests feed it (support/fake_terminal.h).
using test::feed_stdin;

// Standard output goes to a file from the first call on; each call empties
// it. captured() returns what was written since.
void capture_stdout();
std::string captured();

// `bytes` of zeroed window memory whose last byte sits just below an
// inaccessible page, with another such page below its start and the bytes
// between that page and the start filled with a pattern that intact()
// checks. The previous block of the same slot is given back. Slots: 0 the
// screen, 1 a picture, 2 a text, 3 a font.
inline constexpr int kFenceSlots = 4;
Addr fenced(int slot, std::size_t bytes);

// False when anything wrote into the pattern below a fenced block.
bool intact();

// Pixel memory for a screen of this geometry and depth class (two pages),
// fenced, with dseg's screen fields set as after a mode switch.
Addr fenced_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth);

// Typed values taken from the front of the fuzzer's data; zeros once it is
// used up.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  std::uint8_t u8() { return left_ ? (--left_, *p_++) : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{u8()} << (8 * i);
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // A value in [lo, hi], which must not be empty (lo <= hi).
  std::int32_t in(std::int32_t lo, std::int32_t hi) {
    const auto span = static_cast<std::uint64_t>(std::int64_t{hi} - lo + 1);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(u32() % span));
  }
  double f64() {
    std::uint64_t bits = u32();
    bits |= std::uint64_t{u32()} << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string_view rest() {
    std::string_view r(reinterpret_cast<const char*>(p_), left_);
    p_ += left_;
    left_ = 0;
    return r;
  }
  bool empty() const { return left_ == 0; }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// Ends the run as a finding: the message on standard error, then abort, which
// libFuzzer reports with the input that led there.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace fbrt::fuzz
