#include "harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/screen.h"
#include "support/screen.h"
#include "support/stdout_of.h"

namespace fbrt::fuzz {

namespace {

constexpr std::size_t kPage = 4096;
test::StdoutCapture* last_capture = nullptr;

constexpr std::uint8_t kPattern = 0xA5;

// A zero `block` marks a slot not yet used; its zero `slack_bytes` gives intact() nothing to scan.
struct Fence {
  Addr block = 0;
  std::size_t bytes = 0;
  Addr slack = 0;  // the patterned bytes below the data
  std::size_t slack_bytes = 0;
};
Fence fences[kFenceSlots];

}  // namespace

void fail(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

void capture_stdout() {
  // Made once and never taken down: standard output stays captured.
  static test::StdoutCapture* capture = new test::StdoutCapture;
  capture->clear();
  last_capture = capture;
}

std::string captured() { return last_capture ? last_capture->text() : std::string(); }

Addr fenced(int slot, std::size_t bytes) {
  Fence& f = fences[slot];
  if (f.block) {
    mprotect(ptr(f.block), f.bytes, PROT_READ | PROT_WRITE);
    window::block_free(f.block);
  }
  // One page to align to, one guard page below, the data rounded up to pages,
  // one guard page above; the data ends flush against the upper guard.
  const std::size_t data_pages = (bytes + kPage - 1) / kPage;
  // For 5000 bytes, data_pages is 2 and the block 5 pages; the data starts 8192 - 5000 = 3192
  // bytes above the lower guard, and those 3192 bytes take the pattern.
  f.bytes = (data_pages + 3) * kPage;
  f.block = window::block_alloc(f.bytes);
  check(f.block != 0, "block");
  const Addr lower = (f.block + static_cast<Addr>(kPage - 1)) & ~static_cast<Addr>(kPage - 1);
  const Addr upper = lower + static_cast<Addr>((data_pages + 1) * kPage);
  const Addr data = upper - static_cast<Addr>(bytes);
  f.slack = lower + kPage;
  f.slack_bytes = data - f.slack;
  std::memset(ptr(f.slack), kPattern, f.slack_bytes);
  std::memset(ptr(data), 0, bytes);
  mprotect(ptr(lower), kPage, PROT_NONE);
  mprotect(ptr(upper), kPage, PROT_NONE);
  return data;
}

bool intact() {
  for (const Fence& f : fences)
    for (std::size_t i = 0; i < f.slack_bytes; ++i)
      if (peek8(f.slack + static_cast<Addr>(i)) != kPattern) return false;
  return true;
}

Addr fenced_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  const Addr memory = fenced(0, std::size_t{width} * height * 2 * bytes_per_pixel(depth));
  test::describe_screen(memory, width, height, depth);
  return memory;
}

}  // namespace fbrt::fuzz
