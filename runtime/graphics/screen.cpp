// Runs of pixel memory moved piece by piece, and the memory a screen needs.
#include "graphics/screen.h"

#include <algorithm>
#include <cstring>

#include "core/host_state.h"
#include "graphics/depth.h"
#include "platform/framebuffer.h"

namespace fbrt {

std::uint32_t bytes_per_pixel(std::uint32_t depth) { return depth_class(depth).row_bytes; }

std::uint64_t drawable_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  // A device of fewer than 8 bits per pixel packs several pixels into a
  // byte, which no point can address.
  if (depth < 8) return 0;
  return std::uint64_t{width} * height * depth_class(depth).widest_bytes;
}

void zero_bytes(Addr a, std::uint64_t bytes) {
  while (bytes != 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kPieceBytes));
    std::memset(ptr(a), 0, n);
    a += n;
    bytes -= n;
  }
}

namespace {

// The screen's pixel memory is ordinary memory: the virtual framebuffer's
// file. A device's video memory is often mapped uncached, where a read
// costs more than a write.
bool reads_cheaply() { return fbrt::fbdev::selected().kind == fbrt::fbdev::Kind::virtual_file; }

bool all_zero(const std::byte* p, std::uint32_t n) {
  static const std::byte zeros[4096] = {};
  return std::memcmp(p, zeros, n) == 0;
}

}  // namespace

const DepthClass& new_screen() {
  host.screen_newly_mapped = true;
  return choose_depth_class();
}

// A mode switch maps the screen anew and clears page 0. Writing zeros over
// zeros changes no pixel, but on a file's fresh shared mapping every page
// written is faulted in on its own and dirtied for the file, where a page
// read is faulted in with its neighbours and stays clean. Returning to a
// screen whose memory is mostly zero already (mode 3 over the text screen's
// memory) then costs a read of each page instead of a write. Later clears
// find the pages mapped, where a plain fill is the cheaper.
bool first_clear_reads_first() {
  const bool first = host.screen_newly_mapped;
  host.screen_newly_mapped = false;
  return first && reads_cheaply();
}

void zero_changed_pages(Addr a, std::uint64_t bytes) {
  constexpr std::uint32_t kPage = 4096;
  while (bytes != 0) {
    const std::uint32_t to_page = kPage - (a % kPage);
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, to_page));
    std::byte* p = ptr(a);
    if (!all_zero(p, n)) std::memset(p, 0, n);
    a += n;
    bytes -= n;
  }
}

void copy_pieces(Addr to, Addr from, std::uint64_t bytes) {
  while (bytes != 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, kPieceBytes));
    std::memmove(ptr(to), ptr(from), n);
    to += n;
    from += n;
    bytes -= n;
  }
}

}  // namespace fbrt
