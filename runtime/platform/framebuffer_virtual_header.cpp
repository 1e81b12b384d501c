// Reading a virtual framebuffer's header and placing its shown page: shared
// by the device itself and by fbshot, which links nothing else of the
// library.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/checked_size.h"
#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

bool read_header(int fd, VirtualHeader& h) {
  const ssize_t n = pread(fd, &h, sizeof h, 0);
  if (n < 0) return false;
  if (n != static_cast<ssize_t>(sizeof h) ||
      std::memcmp(h.magic, kVirtualMagic, sizeof h.magic) != 0 ||
      h.header_bytes != kVirtualHeaderBytes || h.memory_bytes != kVirtualMemoryBytes) {
    errno = kNoDevice;
    return false;
  }
  return true;
}

std::optional<ShownSpan> shown_span(const fb_var_screeninfo& var, std::uint32_t line_length) {
  if (var.xres == 0 || var.yres == 0) return std::nullopt;
  const std::uint64_t bpp = (std::uint64_t{var.bits_per_pixel} + 7) / 8;
  const CheckedSize row_end = (CheckedSize{var.xoffset} + var.xres) * bpp;
  if (!row_end.fits_in(line_length)) return std::nullopt;
  const auto begin =
      (CheckedSize{var.yoffset} * line_length + CheckedSize{var.xoffset} * bpp).value();
  const auto end = ((CheckedSize{var.yoffset} + (var.yres - 1)) * line_length + row_end).value();
  if (!begin || !end) return std::nullopt;
  return ShownSpan{*begin, *end};
}

}  // namespace fbrt::fbdev
