// Device 8: a 256-byte ring of characters. Writing into a full ring drops the
// oldest character; reading never removes characters.
#include <fbrt/names.h>

#include "core/dseg.h"
#include "core/wrap.h"
#include "devices/devices.h"

namespace fbrt {

namespace {
constexpr std::int32_t kRing = 256;
std::int32_t step(std::int32_t i) { return wrap_add(i, 1) & (kRing - 1); }
}  // namespace

std::int32_t psopno() {
  dseg.pswrite = 0;
  dseg.psstart = 0;
  dseg.psread = dseg.psstart;
  return 0;
}

std::int32_t psopni() {
  dseg.psread = dseg.psstart;
  return 0;
}

std::int32_t psin() {
  std::int32_t c = end_of_data;
  if (dseg.psread != dseg.pswrite) {
    c = within(dseg.pbuf, dseg.psread);
    dseg.psread = step(dseg.psread);
  }
  dseg.lastch = c;
  return c;
}

std::int32_t psout(std::int32_t c) {
  within(dseg.pbuf, dseg.pswrite) = static_cast<std::uint8_t>(c);
  dseg.pswrite = step(dseg.pswrite);
  if (dseg.pswrite == dseg.psstart) dseg.psstart = step(dseg.psstart);
  if (dseg.pswrite == dseg.psread) dseg.psread = step(dseg.psread);
  return c;
}

}  // namespace fbrt
