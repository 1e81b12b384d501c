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

}  // namespace fbrt::fbdev
