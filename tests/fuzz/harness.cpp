#include "harness.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/screen.h"
#include "support/screen.h"

namespace fbrt::fuzz {

namespace {

constexpr std::size_t kPage = 4096;
int out_fd = -1;

constexpr std::uint8_t kPattern = 0xA5;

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

void feed_stdin(std::string_view bytes) {
  int fds[2];
  check(pipe(fds) == 0, "pipe");
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
    check(n > 0, "pipe write");
    done += static_cast<std::size_t>(n);
  }
  close(fds[1]);
  dup2(fds[0], 0);
  close(fds[0]);
}

void capture_stdout() {
  if (out_fd < 0) {
    out_fd = memfd_create("fuzz-stdout", 0);
    check(out_fd >= 0, "memfd");
    dup2(out_fd, 1);
  }
  check(ftruncate(1, 0) == 0, "truncate");
  lseek(1, 0, SEEK_SET);
}

std::string captured() {
  const off_t size = lseek(1, 0, SEEK_CUR);
  std::string s(static_cast<std::size_t>(size), '\0');
  if (size > 0) check(pread(1, s.data(), s.size(), 0) == size, "read back");
  return s;
}

Addr fenced(int slot, std::size_t bytes) {
  Fence& f = fences[slot];
  if (f.block) {
    mprotect(ptr(f.block), f.bytes, PROT_READ | PROT_WRITE);
    window::block_free(f.block);
  }
  // One page to align to, one guard page below, the data rounded up to pages,
  // one guard page above; the data ends flush against the upper guard.
  const std::size_t data_pages = (bytes + kPage - 1) / kPage;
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
