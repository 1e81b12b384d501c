// Integer, hexadecimal and real input over arbitrary text, from the string
// buffer (device 8) or from standard input through the file device (device 3,
// unbuffered or buffered).
//
// Input: a byte choosing the reader (bits 0-1: intr10, intr26, intr47 or all
// in turn) and the device (bits 2-3), then the text. Every run must end; text
// made of plain numbers separated by spaces is checked against the C
// library's reading of the same numbers.
#include <fbrt/intrinsics.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "devices/devices.h"
#include "harness.h"
#include "support/runstate.h"

namespace {

using fbrt::fuzz::check;

enum class Reader { decimal, hex, real, mixed };

// The space-separated words of the text, or nothing when a character is
// neither a space nor allowed in a word.
std::vector<std::string> words(std::string_view text, std::string_view allowed) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : text) {
    if (c == ' ') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else if (allowed.find(c) != std::string_view::npos) {
      cur.push_back(c);
    } else {
      return {};
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// "-" then digits, or digits alone.
bool plain_decimal(const std::string& w) {
  const std::size_t from = w[0] == '-' ? 1 : 0;
  return w.size() > from && w.find_first_not_of("0123456789", from) == std::string::npos;
}

std::int32_t wrapped(const std::string& w) {
  std::uint32_t v = 0;
  for (char c : w)
    if (c != '-') v = v * 10u + static_cast<std::uint32_t>(c - '0');
  return static_cast<std::int32_t>(w[0] == '-' ? 0u - v : v);
}

// "-", digits, and optionally a point with digits; at most 15 digits in all,
// so that the digits make an exact double before the scaling.
bool plain_real(const std::string& w) {
  const std::size_t from = w[0] == '-' ? 1 : 0;
  const std::size_t point = w.find('.');
  std::size_t digits = 0;
  for (std::size_t i = from; i < w.size(); ++i) {
    if (w[i] >= '0' && w[i] <= '9')
      ++digits;
    else if (i != point || i == from || i + 1 == w.size())
      return false;
  }
  return digits > 0 && digits <= 15 && w.find('.', point + 1) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fbrt::fuzz::feed_stdin({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  const std::uint8_t choice = in.u8();
  const auto reader = static_cast<Reader>(choice & 3);
  const int source = (choice >> 2) & 3;
  std::string_view text = in.rest();
  if (text.size() > fbrt::fuzz::kMaxStdin) return 0;

  fbrt::test::fresh_run_state();
  std::int32_t device = 3;
  if (source == 0) {
    // The ring keeps the last 255 characters written.
    if (text.size() > 255) text = text.substr(text.size() - 255);
    device = 8;
    fbrt::psopno();
    for (char c : text) fbrt::psout(static_cast<unsigned char>(c));
    fbrt::psopni();
  } else {
    fbrt::fuzz::feed_stdin(text);
    intr24(0, source == 1 ? 'i' : 'I');
    intr13(3);
  }

  // Each read consumes at least one character or meets the end of data.
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  for (std::size_t n = 0; n < text.size() + 2; ++n) {
    const Reader r = reader == Reader::mixed ? static_cast<Reader>(n % 3) : reader;
    switch (r) {
      case Reader::decimal:
        ints.push_back(intr10(device));
        break;
      case Reader::hex:
        ints.push_back(intr26(device));
        break;
      default:
        reals.push_back(intr47(device));
        break;
    }
  }

  if (reader == Reader::decimal) {
    const auto w = words(text, "-0123456789");
    bool plain = !w.empty();
    for (const auto& x : w) plain = plain && plain_decimal(x);
    if (plain)
      for (std::size_t i = 0; i < w.size(); ++i) check(ints[i] == wrapped(w[i]), "decimal differs");
  } else if (reader == Reader::hex) {
    const auto w = words(text, "0123456789abcdefABCDEF");
    bool plain = !w.empty();
    for (const auto& x : w) plain = plain && x.size() <= 8;
    if (plain)
      for (std::size_t i = 0; i < w.size(); ++i)
        check(static_cast<std::uint32_t>(ints[i]) == std::strtoul(w[i].c_str(), nullptr, 16),
              "hex differs");
  } else if (reader == Reader::real) {
    const auto w = words(text, "-.0123456789");
    bool plain = !w.empty();
    for (const auto& x : w) plain = plain && plain_real(x);
    if (plain) {
      for (std::size_t i = 0; i < w.size(); ++i) {
        // Each division by ten rounds once: at most 15 of them.
        const double want = std::strtod(w[i].c_str(), nullptr);
        check(std::fabs(reals[i] - want) <= std::fabs(want) * 1e-14, "real differs");
        check(std::signbit(reals[i]) == (w[i][0] == '-' && want != 0) || reals[i] == 0,
              "real sign differs");
      }
    }
    for (double v : reals) check(!std::isnan(v), "real input gave not-a-number");
  }
  return 0;
}
