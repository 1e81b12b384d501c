// Where the framebuffer is: the setting, the device, or the per-user file.
// Kept apart from the requests so that fbshot can find a framebuffer without
// linking the rest of the library.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/framebuffer.h"

namespace fbrt::fbdev {

namespace {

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
  if (stat(path, &st) == 0) return at(path, S_ISCHR(st.st_mode) ? Kind::linux_device : Kind::virtual_file);
  return given ? at(path, Kind::virtual_file) : default_virtual_location();
}

}  // namespace fbrt::fbdev
