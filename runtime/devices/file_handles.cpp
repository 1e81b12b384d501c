// The file intrinsics: open a file by name, attach a handle to a side of
// device 3, close a handle.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/errors.h"
#include "platform/files.h"

namespace fbrt {

namespace {

constexpr std::size_t kFnsize = sizeof statics.fname;  // with the terminating zero

// Copies the name at `name` into fname: leading spaces skipped; a control
// character, space, DEL or comma ends it uncopied; a character with bit 7 set
// (the last of packed text) is copied without that bit and ends it. Returns
// false, with nothing to open, when the name does not fit.
bool copy_name(Addr name) {
  Addr a = name;
  while (peek8(a) == ' ') ++a;
  std::size_t n = 0;
  for (;; ++a) {
    const std::uint8_t raw = peek8(a);
    const std::uint8_t c = raw & 0x7F;
    if (c < 33 || c > 126 || c == ',') break;
    if (n == kFnsize - 1) return false;
    statics.fname[n++] = static_cast<char>(c);
    if (raw & 0x80) break;
  }
  statics.fname[n] = 0;
  return true;
}

}  // namespace

}  // namespace fbrt

extern "C" {

std::int32_t intr29(fbrt::Addr name, std::int32_t mode) {
  using namespace fbrt;
  if (!copy_name(name) || (mode != 0 && mode != 1)) {
    error(err::io);
    return -1;
  }
  const int fd = mode == 0 ? files::open_read(statics.fname) : files::create(statics.fname);
  if (fd == -1) error(err::io);
  return fd;
}

void intr24(std::int32_t handle, std::int32_t mode) {
  using fbrt::dseg;
  switch (mode | 0x20) {
    case 'i':
      dseg.infd = handle;
      dseg.inbufflg = mode;
      break;
    case 'o':
      dseg.outfd = handle;
      dseg.outbufflg = mode;
      break;
    default:
      fbrt::error(fbrt::err::io);
  }
}

void intr32(std::int32_t handle) {
  if (!fbrt::files::close(handle)) fbrt::error(fbrt::err::io);
}

}  // extern "C"
