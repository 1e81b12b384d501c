// Reading a virtual framebuffer's header, placing its shown page and taking
// its frame period: shared by the device itself and by fbshot, which links
// nothing else of the library.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/checked_size.h"
#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

bool read_header(int fd, VirtualHeader& h) {
  const ssize_t n = pread(fd, &h, sizeof h, 0);
  if (n < 0) return false;
  if (n != static_cast<ssize_t>(sizeof h) ||
      std::memcmp(h.magic, kVirtualMagic, sizeof h.magic) != 0 ||
      h.header_bytes != kVirtualHeaderBytes || h.memory_bytes > kVirtualMemoryLimit) {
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

std::int64_t blank_period_ns(const VirtualHeader& h) {
  const std::int64_t hz =
      h.refresh_hz >= 1 && h.refresh_hz <= kVirtualRefreshMaxHz ? h.refresh_hz : kVirtualRefreshHz;
  // To the nearest nanosecond: 60 Hz is the stand-in display's own period.
  return (1'000'000'000 + hz / 2) / hz;
}

namespace {

// Every watcher of the file, in every process that maps it.
void wake_watchers(VirtualLive& live) {
  live.frames.fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, &live.frames, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

void note_frame(VirtualLive& live, std::uint32_t top, std::uint32_t bottom) {
  // Count 0 is the mark of rows being written: a frame that the count's
  // wrap numbers 0 leaves it, and is read whole.
  const std::uint32_t next = live.frames.load(std::memory_order_relaxed) + 1;
  live.rows_of.store(0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  live.top.store(top, std::memory_order_relaxed);
  live.bottom.store(bottom, std::memory_order_relaxed);
  live.rows_of.store(next, std::memory_order_release);
  wake_watchers(live);
}

FrameRows rows_since(const VirtualLive& live, std::uint32_t seen) {
  FrameRows r;
  r.frames = live.frames.load(std::memory_order_acquire);
  const std::uint32_t of = live.rows_of.load(std::memory_order_acquire);
  r.top = live.top.load(std::memory_order_relaxed);
  r.bottom = live.bottom.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  const bool whole = live.rows_of.load(std::memory_order_relaxed) == of;
  r.one_frame = whole && of != 0 && of == r.frames && r.frames - seen == 1;
  return r;
}

void note_shown(VirtualLive& live, bool shown) {
  if (live.shown.exchange(shown ? 1 : 0, std::memory_order_relaxed) != (shown ? 1u : 0u))
    wake_watchers(live);
}

}  // namespace fbrt::fbdev
