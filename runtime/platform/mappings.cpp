/*
 * Thin wrappers over mmap, munmap and mprotect, with errno left as the kernel set it. A range
 * usually starts in reserve() as inaccessible pages; commit(), map_file() and
 * map_shared_anonymous() then replace parts of it in place through MAP_FIXED, and
 * make_inaccessible() turns them back. The protect calls change access only and keep the contents.
 */
#include "platform/mappings.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fbrt::mappings {

namespace {

constexpr int kPrivate = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

// mmap reports failure as MAP_FAILED, which is not null, so it is turned into the nullptr that
// callers test for.
std::byte* mapped(void* p) { return p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p); }

}  // namespace

std::byte* reserve(std::size_t bytes) {
  return mapped(mmap(nullptr, bytes, PROT_NONE, kPrivate, -1, 0));
}

bool commit(std::byte* at, std::size_t bytes) {
  return mmap(at, bytes, PROT_READ | PROT_WRITE, kPrivate | MAP_FIXED, -1, 0) != MAP_FAILED;
}

std::byte* allocate(std::size_t bytes) {
  return mapped(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kPrivate, -1, 0));
}

std::byte* map_file(std::byte* at, int fd, std::size_t bytes, off_t offset) {
  // MAP_FIXED with a null address would demand page zero, so it is set only for a given place.
  const int fixed = at ? MAP_FIXED : 0;
  return mapped(mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | fixed, fd, offset));
}

std::byte* map_shared_anonymous(std::byte* at, std::size_t bytes) {
  const int fixed = at ? MAP_FIXED : 0;
  return mapped(mmap(at, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | fixed, -1, 0));
}

// A fresh mapping, unlike protect_none(), also discards the old contents.
void make_inaccessible(std::byte* at, std::size_t bytes) {
  mmap(at, bytes, PROT_NONE, kPrivate | MAP_FIXED, -1, 0);
}

void unmap(std::byte* at, std::size_t bytes) { munmap(at, bytes); }

void protect_read_only(std::byte* at, std::size_t bytes) { mprotect(at, bytes, PROT_READ); }

void protect_none(std::byte* at, std::size_t bytes) { mprotect(at, bytes, PROT_NONE); }

bool set_writable(std::byte* at, std::size_t bytes, bool writable) {
  return mprotect(at, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

std::size_t page_bytes() {
  static const std::size_t bytes = [] {
    const long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
  }();
  return bytes;
}

namespace {

std::uint64_t limit_of(int resource) {
  struct rlimit r {};
  // An unlimited resource and a failed query both give 0.
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 0;
  return r.rlim_cur;
}

}  // namespace

std::uint64_t address_space_limit() { return limit_of(RLIMIT_AS); }
std::uint64_t data_limit() { return limit_of(RLIMIT_DATA); }

}  // namespace fbrt::mappings
