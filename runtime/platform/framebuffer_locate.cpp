// Where the framebuffer is: the setting, the device, or the per-user file.
// Kept apart from the requests so that fbshot can find a framebuffer without
// linking the rest of the library.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framebuffer.h"

namespace fbrt::fbdev {

namespace {

// Marks a path that snprintf had to cut: its beginning stays, ended by
// "...", so that a message can show which one it was.
void mark_if_cut(Location& l, int length) {
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof l.path) return;
  l.too_long = true;
  std::memcpy(l.path + sizeof l.path - 4, "...", 4);
}

Location at(const char* path, Kind kind) {
  Location l;
  l.kind = kind;
  mark_if_cut(l, std::snprintf(l.path, sizeof l.path, "%s", path));
  return l;
}

}  // namespace

Location default_virtual_location() {
  Location l;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  int length = 0;
  if (runtime_dir && *runtime_dir) {
    length = std::snprintf(l.path, sizeof l.path, "%s/fbrt-fb0", runtime_dir);
  } else {
    length =
        std::snprintf(l.path, sizeof l.path, "/tmp/fbrt-fb0-%u", static_cast<unsigned>(geteuid()));
  }
  mark_if_cut(l, length);
  l.owner_only = true;
  return l;
}

Location locate() {
  const char* env = std::getenv("FRAMEBUFFER");
  const bool given = env && *env;
  const char* path = given ? env : "/dev/fb0";
  // A path too long to keep is refused as a virtual one; it is never looked
  // at, so nothing under a shortened name is opened or made.
  if (std::strlen(path) >= sizeof Location::path) return at(path, Kind::virtual_file);
  struct stat st {};
  if (stat(path, &st) == 0)
    return at(path, S_ISCHR(st.st_mode) ? Kind::linux_device : Kind::virtual_file);
  return given ? at(path, Kind::virtual_file) : default_virtual_location();
}

}  // namespace fbrt::fbdev
