// Reads the decimal numbers of the file named on the command line, prints
// each one and their sum on the terminal. Exit status 0, or 1 when the file
// cannot be opened.
#include <fbrt/intrinsics.h>

namespace {

using fbrt::device::console;
using fbrt::device::file;
using fbrt::device::string_buffer;

const char kUsage[] = "usage: print_numbers FILE";
const char kCannotOpen[] = "cannot open ";
const char kSum[] = "sum ";
const fbrt::Constant usage(kUsage, sizeof kUsage);
const fbrt::Constant cannot_open(kCannotOpen, sizeof kCannotOpen);
const fbrt::Constant sum_text(kSum, sizeof kSum);

// The first command-line word, from the string buffer device, as a
// zero-terminated text on the heap; 0 when there is none.
fbrt::Addr first_word() {
  constexpr std::int32_t kMax = 256;
  const fbrt::Addr name = intr3(kMax);
  std::int32_t n = 0;
  for (std::int32_t c = intr7(string_buffer); c != ' ' && c != fbrt::end_of_data;
       c = intr7(string_buffer)) {
    if (n < kMax - 1)
      fbrt::poke8(name + static_cast<fbrt::Addr>(n++), static_cast<std::uint32_t>(c));
  }
  fbrt::poke8(name + static_cast<fbrt::Addr>(n), 0);
  return n > 0 ? name : 0;
}

}  // namespace

extern "C" std::int32_t progrm() {
  const fbrt::Addr name = first_word();
  if (name == 0) {
    intr255(console, usage.addr());
    intr9(console);
    return 1;
  }
  // A file that cannot be opened is the user's mistake, not the program's:
  // let error 3 return -1 instead of ending the program.
  intr17(~fbrt::err::trap(fbrt::err::io));
  const std::int32_t handle = intr29(name, 0);
  if (handle < 0) {
    intr22();
    intr255(console, cannot_open.addr());
    intr255(console, name);
    intr9(console);
    return 1;
  }
  intr17(fbrt::err::trap_all);

  intr24(handle, 'I');
  intr13(file);
  std::int32_t sum = 0;
  for (;;) {
    const std::int32_t c = intr7(file);
    if (c == fbrt::end_of_data) break;
    if ((c < '0' || c > '9') && c != '-') continue;
    intr83();  // hand c to the number reader again
    const std::int32_t n = intr10(file);
    intr11(console, n);
    intr9(console);
    sum =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(n));
  }
  intr32(handle);
  intr255(console, sum_text.addr());
  intr11(console, sum);
  intr9(console);
  return 0;
}
