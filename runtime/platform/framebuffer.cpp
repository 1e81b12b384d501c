// The framebuffer chosen at start-up.
#include "platform/framebuffer.h"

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

}  // namespace fbrt::fbdev
