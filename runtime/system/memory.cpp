// Moving and filling application memory, and blanking the display.
#include <cstring>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "platform/framebuffer.h"
#include "system/fill.h"

namespace fbrt {

namespace {

constexpr std::uintptr_t kBlock = 16;

std::uintptr_t misalignment(const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p) % kBlock; }

// The copy runs byte by byte up to a 16-byte boundary of the source, then
// moves whole 16-byte blocks, then the bytes left over. The blocks go through
// the C library's memmove, which loads before it stores, so the result is
// that of a byte-by-byte copy running away from the overlap.
void copy_forward(std::byte* d, const std::byte* s, std::size_t n) {
  std::size_t head = (kBlock - misalignment(s)) % kBlock;
  if (head > n) head = n;
  for (std::size_t i = 0; i < head; ++i) d[i] = s[i];
  d += head, s += head, n -= head;
  const std::size_t blocks = n / kBlock * kBlock;
  std::memmove(d, s, blocks);
  d += blocks, s += blocks, n -= blocks;
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

void copy_backward(std::byte* d, const std::byte* s, std::size_t n) {
  d += n, s += n;
  std::size_t tail = misalignment(s);
  if (tail > n) tail = n;
  for (std::size_t i = 0; i < tail; ++i) *--d = *--s;
  n -= tail;
  const std::size_t blocks = n / kBlock * kBlock;
  d -= blocks, s -= blocks;
  std::memmove(d, s, blocks);
  while (n-- > blocks) *--d = *--s;
}

}  // namespace

}  // namespace fbrt

extern "C" {

void intr100(fbrt::Addr destination, fbrt::Addr source, std::uint32_t count) {
  using namespace fbrt;
  if (destination == source || count == 0) return;
  if (destination > source)
    copy_backward(ptr(destination), ptr(source), count);
  else
    copy_forward(ptr(destination), ptr(source), count);
}

void intr101(fbrt::Addr destination, std::int32_t value, std::uint32_t count) {
  fbrt::fill_bytes(fbrt::ptr(destination), static_cast<std::uint8_t>(value & 255), count);
}

std::int32_t intr102(std::int32_t flag) {
  using namespace fbrt;
  return fbdev::ops().blank(dseg.fbfd, flag != 0 ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK);
}

}  // extern "C"
