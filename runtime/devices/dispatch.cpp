#include "devices/dispatch.h"

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "devices/devices.h"

namespace fbrt {

namespace {

using Op = std::int32_t (*)();
using OutOp = std::int32_t (*)(std::int32_t);

constexpr std::uint32_t kDevices = 9;

constexpr Op openit[kDevices] = {openi0, openi1, dumio, openi3, dumio,
                                 dumio,  openi6, dumio, psopni};
constexpr Op openot[kDevices] = {dumio, dumio,  dumio, openo3, dumio,
                                 dumio, openo6, dumio, psopno};
constexpr Op chint[kDevices] = {chin0, chin1, dumio, chin3, dumio, dumio, chin6, dumio, psin};
constexpr OutOp choutt[kDevices] = {conout, conout, dumout, chout3, dumout,
                                    dumout, chout6, dumout, psout};
constexpr Op closet[kDevices] = {dumio, dumio, dumio, close3, dumio, dumio, dumio, dumio, dumio};

// Error 3 for a device number above 8 (unsigned, so negative numbers too).
bool valid(std::uint32_t device) {
  if (device < kDevices) return true;
  error(3);
  return false;
}

}  // namespace

std::int32_t dumio() { return 26; }
std::int32_t dumout(std::int32_t) { return 26; }

std::int32_t openi() {
  const auto d = static_cast<std::uint32_t>(dseg.nowdev);
  return valid(d) ? openit[d]() : 0;
}

std::int32_t openo() {
  const auto d = static_cast<std::uint32_t>(dseg.nowdev) & 0xFFu;
  return valid(d) ? openot[d]() : 0;
}

std::int32_t chin() {
  if (dseg.backfl != 0) {
    dseg.backfl = 0;
    return dseg.lastch;
  }
  const auto d = static_cast<std::uint32_t>(dseg.nowdev);
  return valid(d) ? chint[d]() : 3;
}

std::int32_t chout(std::int32_t c) {
  const auto d = static_cast<std::uint32_t>(dseg.nowdev) & ~0x300u;
  return valid(d) ? choutt[d](c) : 0;
}

std::int32_t close() {
  const auto d = static_cast<std::uint32_t>(dseg.nowdev);
  return valid(d) ? closet[d]() : 0;
}

}  // namespace fbrt

extern "C" {

std::int32_t intr7(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  return fbrt::chin();
}

void intr8(std::int32_t device, std::int32_t ch) {
  fbrt::dseg.nowdev = device;
  fbrt::chout(ch);
}

void intr9(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  fbrt::chout(13);
  fbrt::chout(10);
}

void intr12(std::int32_t device, fbrt::Addr text) {
  fbrt::dseg.nowdev = device;
  for (fbrt::Addr a = text;; ++a) {
    const std::uint8_t c = fbrt::peek8(a);
    if (c >= 128) {
      fbrt::chout(c & 0x7F);
      return;
    }
    fbrt::chout(c);
  }
}

void intr12b(fbrt::Addr text) {
  for (fbrt::Addr a = text;; ++a) {
    const std::uint8_t c = fbrt::peek8(a);
    if (c == 0) return;
    fbrt::chout(c);
  }
}

void intr255(std::int32_t device, fbrt::Addr text) {
  fbrt::dseg.nowdev = device;
  intr12b(text);
}

void intr12a(std::int32_t device, fbrt::Addr text) { intr255(device, text); }

void intr13(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  fbrt::openi();
}

void intr14(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  fbrt::openo();
}

void intr15(std::int32_t device) {
  fbrt::dseg.nowdev = device;
  fbrt::close();
}

void intr83() { fbrt::dseg.backfl = 1; }

}  // extern "C"
