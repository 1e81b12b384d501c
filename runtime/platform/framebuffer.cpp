// Finding the framebuffer and choosing how it is driven.
#include "platform/framebuffer.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

namespace {

Location current;

}  // namespace

void select(const Location& where) {
  current = where;
  if (where.kind == Kind::virtual_file) configure_virtual();
}

const Location& selected() { return current; }

const Ops& ops() { return current.kind == Kind::virtual_file ? virtual_ops : linux_ops; }

int open_selected() { return ops().open(current); }

Addr map_scratch(std::size_t bytes, Place place) {
  const int fd = memfd_create("fbrt-scratch", MFD_CLOEXEC);
  if (fd < 0) return 0;
  Addr a = 0;
  if (size_memory_file(fd, static_cast<off_t>(bytes), Reserve::length) == 0)
    a = place(fd, bytes, 0);
  // The mapping keeps the memory alive.
  close(fd);
  return a;
}

}  // namespace fbrt::fbdev
