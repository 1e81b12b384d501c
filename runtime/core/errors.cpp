#include "core/errors.h"

#include <fbrt/intrinsics.h>

#include "core/above.h"
#include "core/dseg.h"

namespace fbrt {

void error(err::Number n) {
  dseg.errnum = n;
  const std::uint32_t bit = static_cast<std::uint32_t>(n) - 1u;
  if (bit < 32 && ((dseg.traps >> bit) & 1u)) abandon(n);
}

void report_error() {
  above::report_bytes(kReportHeading);
  dseg.nowdev = device::console;
  above::report_number(dseg.errnum);
  // errnum lies in application memory: only a number of the table has a
  // message.
  const auto index = static_cast<std::uint32_t>(dseg.errnum) - 1u;
  if (index < errmsg.size()) above::report_bytes(errmsg[index].message);
  above::report_bytes("\r\n");
}

}  // namespace fbrt

extern "C" {

void intr17(std::int32_t mask) { fbrt::dseg.traps = static_cast<std::uint32_t>(mask); }

std::int32_t intr22() {
  const std::int32_t n = fbrt::dseg.errnum;
  fbrt::dseg.errnum = fbrt::err::none;
  return n;
}

}  // extern "C"
