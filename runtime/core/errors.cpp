#include "core/errors.h"

#include <fbrt/intrinsics.h>

#include "core/above.h"
#include "core/dseg.h"

namespace fbrt {

void error(std::int32_t n) {
  dseg.errnum = n;
  const auto bit = static_cast<std::uint32_t>(n - 1);
  if (bit < 32 && ((dseg.traps >> bit) & 1u)) throw Unwind{Unwind::To::shutdown, n};
}

void report_error() {
  above::report_bytes(kReportHeading);
  dseg.nowdev = 0;
  above::report_number(dseg.errnum);
  const auto index = static_cast<std::uint32_t>(dseg.errnum - 1);
  if (index < errmsg.size()) above::report_bytes(errmsg[index]);
  above::report_bytes("\r\n");
}

}  // namespace fbrt

extern "C" {

void intr17(std::int32_t mask) { fbrt::dseg.traps = static_cast<std::uint32_t>(mask); }

std::int32_t intr22() {
  const std::int32_t n = fbrt::dseg.errnum;
  fbrt::dseg.errnum = 0;
  return n;
}

}  // extern "C"
