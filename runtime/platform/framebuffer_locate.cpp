// Where the framebuffer is: the setting, the device, or the per-user file.
// Kept apart from the requests so that fbshot can find a framebuffer without
// linking the rest of the library.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/framebuffer.h"
#include "platform/shared_folder.h"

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

// DRM/KMS devices are character devices of this major number.
constexpr unsigned kDrmMajor = 226;

bool drm_device(const struct stat& st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == kDrmMajor;
}

// The first /dev/dri/cardN that may drive a display, by its connectors'
// status in sysfs (/sys/class/drm/cardN-NAME/status), which needs no access
// to the device itself. Without fbdev emulation nothing has probed the
// connectors at boot and they say "unknown"; only a card whose connectors
// all say "disconnected" (or that has none) is passed over. Opening the
// card probes them for real.
bool display_card(char* path, std::size_t bytes) {
  for (int n = 0; n < 16; ++n) {
    char prefix[32];
    const int length = std::snprintf(prefix, sizeof prefix, "card%d-", n);
    DIR* d = opendir("/sys/class/drm");
    if (!d) return false;
    bool candidate = false;
    while (dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, prefix, static_cast<std::size_t>(length)) != 0) continue;
      char status_path[320], status[16] = {};
      std::snprintf(status_path, sizeof status_path, "/sys/class/drm/%s/status", e->d_name);
      if (std::FILE* f = std::fopen(status_path, "re")) {
        if (std::fgets(status, sizeof status, f) && std::strncmp(status, "disconnected", 12) != 0)
          candidate = true;
        std::fclose(f);
      }
    }
    closedir(d);
    struct stat st {};
    std::snprintf(path, bytes, "/dev/dri/card%d", n);
    if (candidate && stat(path, &st) == 0 && drm_device(st)) return true;
  }
  return false;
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
  // In a folder other users may write into, a link is not followed to a
  // device: it is taken for a file, which the open refuses.
  struct stat st {};
  if (shared_folder::look(path, shared_folder::Guard::where_shared, st) == 0) {
    if (drm_device(st)) return at(path, Kind::drm_device);
    return at(path, S_ISCHR(st.st_mode) ? Kind::linux_device : Kind::virtual_file);
  }
  if (given) return at(path, Kind::virtual_file);
  char card[32];
  if (display_card(card, sizeof card)) return at(card, Kind::drm_device);
  return default_virtual_location();
}

}  // namespace fbrt::fbdev
