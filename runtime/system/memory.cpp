// Moving and filling application memory, and blanking the display.
#include <cstring>

#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "platform/framebuffer.h"

namespace fbrt {

namespace {

constexpr std::uintptr_t kBlock = 16;

std::uintptr_t misalignment(const std::byte* p) { return reinterpret_cast<std::uintptr_t>(p) % kBlock; }

// Blocks are loaded before they are stored, four at a time, so a copy in the
// direction away from the overlap gives what a byte-by-byte copy gives.
struct Block64 {
  std::byte b[64];
};

void copy_forward(std::byte* d, const std::byte* s, std::size_t n) {
  std::size_t head = (kBlock - misalignment(s)) % kBlock;
  if (head > n) head = n;
  for (std::size_t i = 0; i < head; ++i) d[i] = s[i];
  d += head, s += head, n -= head;
  for (; n >= 64; d += 64, s += 64, n -= 64) {
    Block64 t;
    std::memcpy(&t, s, 64);
    std::memcpy(d, &t, 64);
  }
  for (; n >= kBlock; d += kBlock, s += kBlock, n -= kBlock) {
    std::byte t[kBlock];
    std::memcpy(t, s, kBlock);
    std::memcpy(d, t, kBlock);
  }
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

void copy_backward(std::byte* d, const std::byte* s, std::size_t n) {
  d += n, s += n;
  std::size_t tail = misalignment(s);
  if (tail > n) tail = n;
  for (std::size_t i = 0; i < tail; ++i) *--d = *--s;
  n -= tail;
  for (; n >= 64; n -= 64) {
    d -= 64, s -= 64;
    Block64 t;
    std::memcpy(&t, s, 64);
    std::memcpy(d, &t, 64);
  }
  for (; n >= kBlock; n -= kBlock) {
    d -= kBlock, s -= kBlock;
    std::byte t[kBlock];
    std::memcpy(t, s, kBlock);
    std::memcpy(d, t, kBlock);
  }
  while (n--) *--d = *--s;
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
  using namespace fbrt;
  std::byte* d = ptr(destination);
  const auto v = static_cast<std::byte>(value & 255);
  std::size_t n = count;
  std::size_t head = (kBlock - misalignment(d)) % kBlock;
  if (head > n) head = n;
  for (std::size_t i = 0; i < head; ++i) d[i] = v;
  d += head, n -= head;
  std::byte block[kBlock];
  std::memset(block, value & 255, kBlock);
  for (; n >= kBlock; d += kBlock, n -= kBlock) std::memcpy(d, block, kBlock);
  for (std::size_t i = 0; i < n; ++i) d[i] = v;
}

std::int32_t intr102(std::int32_t flag) {
  using namespace fbrt;
  return fbdev::ops().blank(dseg.fbfd, flag != 0 ? FB_BLANK_NORMAL : FB_BLANK_UNBLANK);
}

}  // extern "C"
