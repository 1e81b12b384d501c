// Reals read and written: reads the numbers given on the command line (from
// the string buffer device, which holds the words), writes each one with its
// square root, then their sum and mean in scientific notation.
//
//   real_numbers 2 0.25 1e3 -4
//
// intr47 skips what is not part of a number, so the program looks one
// character ahead to stop at the end instead of reading 0.0 there. The
// square root of a negative number is written as NAN: error 10 is let
// through instead of ending the program.
#include <fbrt/intrinsics.h>

namespace {

using fbrt::device::console;
using fbrt::device::string_buffer;

const char kSum[] = "sum ";
const char kMean[] = "  mean ";
const fbrt::Constant sum_text(kSum, sizeof kSum);
const fbrt::Constant mean_text(kMean, sizeof kMean);

bool starts_number(std::int32_t c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

double root(double x) {
  intr17(~fbrt::err::trap(fbrt::err::sqrt_negative));
  const double r = intr53(x);  // NAN for a negative x, and error 10 noted
  intr22();
  intr17(fbrt::err::trap_all);
  return r;
}

}  // namespace

extern "C" std::int32_t progrm() {
  double sum = 0.0;
  std::int32_t count = 0;
  for (;;) {
    const std::int32_t c = intr7(string_buffer);
    if (c == fbrt::end_of_data) break;
    if (!starts_number(c)) continue;
    intr83();  // the reader takes c again, as the number's first character
    const double x = intr47(string_buffer);
    intr48(console, x);  // the format at start: 5 places before the point, 5 after
    intr8(console, ' ');
    intr48(console, root(x));
    intr9(console);
    sum += x;
    ++count;
  }
  intr52(0, 5);  // scientific notation, 5 digits after the point
  intr255(console, sum_text.addr());
  intr48(console, sum);
  intr255(console, mean_text.addr());
  intr48(console, count > 0 ? sum / intr49(count) : 0.0);
  intr9(console);
  return 0;
}
