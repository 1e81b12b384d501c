// Runs of pixel memory moved piece by piece, and the memory a screen needs.
#include "graphics/screen.h"

#include <algorithm>
#include <cstring>

#include "core/dseg.h"
#include "core/host_state.h"
#include "core/window.h"
#include "graphics/depth.h"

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

// The most scratch memory a screen that no device shows is given: both
// pages of the largest mode of the table at 4 bytes a pixel. Drawing,
// scrolling and clearing walk at most the drawable rows, so no operation
// costs more than on that screen, whatever geometry was refused.
constexpr std::size_t kScratchLimit = std::size_t{1280} * 1024 * 4 * 2;

std::size_t mapped = 0;
// The screen's memory reads as cheaply as it is written (display/output.h).
bool ordinary = false;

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
  return first && ordinary;
}

std::size_t screen_bytes() { return mapped; }

void place_screen(const display::Mapped& screen) {
  const std::uint32_t bpp = new_screen().widest_bytes;
  Addr framebuf = screen.fb;
  std::size_t bytes = screen.bytes;
  ordinary = screen.ordinary;
  if (framebuf == 0) {
    const std::uint64_t drawable = std::uint64_t{dseg.scrwidth} * dseg.scrheight2 * bpp;
    bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(bytes, drawable), kScratchLimit));
    framebuf = window::map_anonymous(bytes);
    if (framebuf == 0) bytes = 0;
    ordinary = true;
  }
  dseg.framebuf = framebuf;
  mapped = bytes;
  const std::uint64_t row = std::uint64_t{dseg.scrwidth} * bpp;
  const std::uint64_t rows = row == 0 ? 0 : bytes / row;
  if (dseg.scrheight2 > rows) dseg.scrheight2 = static_cast<u32>(rows);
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
