/*
 * Routes character input and output to one of a fixed set of devices through a constant table of
 * function pointers, indexed by the current device number in dseg.nowdev. The intrinsics that take
 * a device number store it in nowdev before they dispatch, and nothing here restores the old one,
 * so later calls without a device argument go to the same place. Input has one extra path: a
 * pushed-back character is answered from dseg.lastch before the table is consulted.
 */
#include "devices/dispatch.h"

#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include <array>

#include "core/above.h"
#include "core/dseg.h"
#include "core/errors.h"
#include "devices/devices.h"

namespace fbrt {

namespace {

// The five operations of a character device. A device number whose device
// is missing, or an operation a device lacks, gets the do-nothing entry.
struct Device {
  std::int32_t (*openi)();
  std::int32_t (*openo)();
  std::int32_t (*chin)();
  std::int32_t (*chout)(std::int32_t c);
  std::int32_t (*close)();
};

constexpr Device no_device{dumio, dumio, dumio, dumout, dumio};
constexpr Device console{openi0, dumio, chin0, conout, dumio};
constexpr Device keyboard{openi1, dumio, chin1, conout, dumio};
constexpr Device files{openi3, openo3, chin3, chout3, close3};
constexpr Device graphics_text{above::openi6, above::openo6, above::chin6, above::chout6, dumio};
constexpr Device string_buffer{psopni, psopno, psin, psout, dumio};

// Filling with no_device first leaves no null slot, so the dispatchers only have to test for a
// number past the table.
constexpr std::array<const Device*, device::count> devices = [] {
  std::array<const Device*, device::count> t{};
  t.fill(&no_device);
  t[device::console] = &console;
  t[device::keyboard] = &keyboard;
  t[device::file] = &files;
  t[device::graphics_text] = &graphics_text;
  t[device::string_buffer] = &string_buffer;
  return t;
}();

// The device of a number, or null after error 3 for a number past the table
// (compared unsigned, so negative numbers too).
const Device* device_of(std::uint32_t number) {
  if (number < devices.size()) return devices[number];
  error(err::io);
  return nullptr;
}

}  // namespace

// As an input operation this makes a device that cannot be read look like one whose data has
// ended.
std::int32_t dumio() { return end_of_data; }
std::int32_t dumout(std::int32_t) { return end_of_data; }

std::int32_t openi() {
  const Device* d = device_of(static_cast<std::uint32_t>(dseg.nowdev));
  return d ? d->openi() : 0;
}

std::int32_t openo() {
  // Higher bits are dropped before the lookup: 0x106 opens device 6.
  const Device* d = device_of(static_cast<std::uint32_t>(dseg.nowdev) & 0xFFu);
  return d ? d->openo() : 0;
}

std::int32_t chin() {
  if (dseg.backfl != 0) {
    // Cleared before returning, so the character is delivered again just once, even if nowdev has
    // changed since it was read.
    dseg.backfl = 0;
    return dseg.lastch;
  }
  const Device* d = device_of(static_cast<std::uint32_t>(dseg.nowdev));
  return d ? d->chin() : err::io;
}

std::int32_t chin_number() {
  // Sampled before the call because chin clears the flag.
  const bool pushed_back = dseg.backfl != 0;
  const std::int32_t c = chin();
  if (!pushed_back && static_cast<std::uint32_t>(dseg.nowdev) >= devices.size()) return end_of_data;
  return c;
}

std::int32_t chout(std::int32_t c) {
  // Only bits 8 and 9 are removed: 0x306 becomes 6, while a negative number stays out of range and
  // raises the error.
  const Device* d = device_of(static_cast<std::uint32_t>(dseg.nowdev) & ~0x300u);
  return d ? d->chout(c) : 0;
}

std::int32_t close() {
  const Device* d = device_of(static_cast<std::uint32_t>(dseg.nowdev));
  return d ? d->close() : 0;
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
    // Bit 7 marks the last character, which is sent without it: bytes 0x48, 0xE9 print "Hi". A
    // zero byte does not end this text.
    if (c >= 128) {
      fbrt::chout(c & 0x7F);
      return;
    }
    fbrt::chout(c);
  }
}

// Prints zero-terminated text on whatever device is already current.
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

// A flag, not a count: calling this twice before a read still repeats one character.
void intr83() { fbrt::dseg.backfl = 1; }

}  // extern "C"
