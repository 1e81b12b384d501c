// Real output over arbitrary doubles (NaN payloads, subnormals, infinities)
// and formats with both figures from -20 to 40. The text must follow the
// notation's grammar, stay within its length bound and read back as the value
// to within the rounding of the digits shown.
//
// Input: the double's 8 bytes, then one byte for each figure of the format.
#include <fbrt/intrinsics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dseg.h"
#include "harness.h"
#include "support/runstate.h"

namespace {

using fbrt::fuzz::check;

bool digit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
  std::size_t int_digits = 0;
  std::size_t frac_digits = 0;
  bool point = false;
  bool exponent = false;
  long exp = 0;
};

// spaces, an optional "-", digits, optionally "." and digits, optionally "E",
// a sign and at least three digits; false when the text is anything else.
bool parse(const std::string& s, Parsed& p) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && s[i] == '-') ++i;
  for (; i < s.size() && digit(s[i]); ++i) ++p.int_digits;
  if (p.int_digits == 0) return false;
  if (i < s.size() && s[i] == '.') {
    p.point = true;
    for (++i; i < s.size() && digit(s[i]); ++i) ++p.frac_digits;
    if (p.frac_digits == 0) return false;
  }
  if (i < s.size() && s[i] == 'E') {
    p.exponent = true;
    if (++i == s.size() || (s[i] != '+' && s[i] != '-')) return false;
    const std::size_t from = ++i;
    for (; i < s.size() && digit(s[i]); ++i) {
    }
    if (i - from < 3) return false;
    p.exp = std::strtol(s.c_str() + from - 1, nullptr, 10);
  }
  return i == s.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  const double x = in.f64();
  const std::int32_t form1 = in.u8() % 61 - 20;
  const std::int32_t form2 = in.u8() % 61 - 20;

  fbrt::test::fresh_run_state();
  fbrt::fuzz::capture_stdout();
  intr52(form1, form2);
  intr48(0, x);
  const std::string s = fbrt::fuzz::captured();

  if (std::isnan(x)) {
    check(s == "NAN", "not-a-number not written as NAN");
    return 0;
  }
  if (std::isinf(x)) {
    check(s == (x < 0 ? "-INF" : "INF"), "infinity not written as INF");
    return 0;
  }
  Parsed p;
  check(parse(s, p), "text outside the grammar");
  const std::size_t after = form2 > 0 ? static_cast<std::size_t>(form2) : 0;
  check(p.frac_digits == after && p.point == (after > 0), "wrong number of decimals");
  const std::size_t sign = s.find('-') != std::string::npos && s.find('-') < s.find('E') ? 1 : 0;
  std::size_t field = 0;
  if (form1 > 0) {
    check(!p.exponent, "fixed-point with an exponent");
    // A double below 2^1024 has at most 309 integer digits.
    check(p.int_digits <= 309, "too many integer digits");
    field = std::max<std::size_t>(static_cast<std::size_t>(form1), p.int_digits + sign);
  } else {
    check(p.exponent, "exponent missing");
    check(std::labs(p.exp) <= 330, "exponent out of range");
    if (form1 == 0) {
      check(p.int_digits == 1, "scientific with more than one integer digit");
    } else {
      check(p.int_digits >= 1 && p.int_digits <= 3, "engineering with over three digits");
      check(p.exp % 3 == 0, "engineering exponent not a multiple of 3");
    }
    field = std::max<std::size_t>(form1 == 0 ? 2 : 4, p.int_digits + sign);
  }
  const std::size_t bound = field + (after ? after + 1 : 0) + (p.exponent ? 5 : 0);
  check(s.size() == bound, "length differs from the field and digits");

  // The value read back: within half a unit of the last digit shown, or,
  // when more digits are shown than the fifteen computed (leading zeros after
  // the point count among them), within one unit of the fifteenth.
  // Long doubles: the digits of a number near the largest double may stand
  // for a value just above it.
  const long double back = std::strtold(s.c_str(), nullptr);
  const long double unit =
      std::pow(10.0L, static_cast<long double>(p.exp) - static_cast<long double>(after));
  const bool small = s.find_first_not_of(" -") == s.find('0') && p.int_digits == 1;
  const long double computed = small ? 0 : static_cast<long double>(p.int_digits);
  const long double fifteenth = std::pow(10.0L, static_cast<long double>(p.exp) + computed - 15);
  const long double tolerance = std::max(unit / 2, fifteenth) * (1 + 1e-9L) + std::fabs(x) * 1e-12L;
  if (!(std::fabs(back - x) <= tolerance))
    std::fprintf(stderr, "%.17g written as '%s' with format %d, %d\n", x, s.c_str(), form1, form2);
  check(std::fabs(back - x) <= tolerance, "value read back differs");
  return 0;
}
