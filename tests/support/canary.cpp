/*
 * Claims one free page of host memory, fills it with the pattern and later scans it for changed
 * bytes. A canary that got no page stays empty: it reports itself intact and unmaps nothing.
 */
#include "support/canary.h"

#include <fbrt/memory.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "core/window.h"

namespace fbrt::test {

namespace {

std::size_t page_bytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

bool in_window(std::uintptr_t host) {
  if constexpr (!window::kReserved) return false;
  const auto base = reinterpret_cast<std::uintptr_t>(window_base);
  // The offset is compared after the lower bound is known to hold, so the subtraction cannot wrap.
  return host >= base && host - base < window::kWindowBytes;
}

}  // namespace

Canary::Canary(const void* from, std::int64_t offset) {
  const std::uintptr_t host =
      reinterpret_cast<std::uintptr_t>(from) + static_cast<std::uintptr_t>(offset);
  if (in_window(host)) return;
  // Clears the offset bits, which relies on the page size being a power of two: with 4096, 0x12345
  // becomes 0x12000.
  const std::uintptr_t page = host & ~(page_bytes() - 1);
  // The page must be free: an existing mapping would be replaced otherwise.
  void* p = mmap(reinterpret_cast<void*>(page), page_bytes(), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED) return;
  if (reinterpret_cast<std::uintptr_t>(p) != page) {  // a kernel that ignored the flag
    munmap(p, page_bytes());
    return;
  }
  page_ = static_cast<std::uint8_t*>(p);
  std::memset(page_, kPattern, page_bytes());
}

Canary::~Canary() {
  if (page_) munmap(page_, page_bytes());
}

bool Canary::intact() const {
  if (!page_) return true;
  for (std::size_t i = 0; i < page_bytes(); ++i)
    if (page_[i] != kPattern) return false;
  return true;
}

}  // namespace fbrt::test
