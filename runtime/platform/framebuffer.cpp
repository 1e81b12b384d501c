// Finding the framebuffer and choosing how it is driven.
#include "platform/framebuffer.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/window.h"
#include "platform/drm.h"
#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

namespace {

Location current;

Location at(const char* path, Kind kind) {
  Location l;
  l.kind = kind;
  std::snprintf(l.path, sizeof l.path, "%s", path);
  return l;
}

}  // namespace

Location default_virtual_location() {
  Location l;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  if (runtime_dir && *runtime_dir) {
    std::snprintf(l.path, sizeof l.path, "%s/fbrt-fb0", runtime_dir);
  } else {
    std::snprintf(l.path, sizeof l.path, "/tmp/fbrt-fb0-%u", static_cast<unsigned>(geteuid()));
  }
  l.owner_only = true;
  return l;
}

Location locate() {
  const char* env = std::getenv("FRAMEBUFFER");
  const bool given = env && *env;
  const char* path = given ? env : "/dev/fb0";
  struct stat st {};
  if (stat(path, &st) == 0) {
    if (drm::is_device(path)) return at(path, Kind::drm_device);
    return at(path, S_ISCHR(st.st_mode) ? Kind::linux_device : Kind::virtual_file);
  }
  if (given) return at(path, Kind::virtual_file);
  char card[64];
  if (drm::find_card(card, sizeof card)) return at(card, Kind::drm_device);
  return default_virtual_location();
}

void select(const Location& where) {
  current = where;
  if (where.kind == Kind::virtual_file) configure_virtual();
}

const Location& selected() { return current; }

const Ops& ops() { return current.kind == Kind::virtual_file ? virtual_ops : linux_ops; }

int open_selected() { return ops().open(current); }

Addr map_scratch(std::size_t bytes) {
  const int fd = memfd_create("fbrt-scratch", MFD_CLOEXEC);
  if (fd < 0) return 0;
  Addr a = 0;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) a = window::map_shared(fd, bytes);
  // The mapping keeps the memory alive.
  close(fd);
  return a;
}

}  // namespace fbrt::fbdev
