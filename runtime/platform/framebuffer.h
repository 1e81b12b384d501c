// The framebuffer device: the Linux fbdev requests the library issues, served
// either by the kernel (a character device) or in-process by a virtual
// framebuffer kept in a file. Handles are plain file descriptors in both
// kinds, so a handle of -1 or a closed one fails like a bad ioctl would.
#pragma once

#include <fbrt/memory.h>
#include <linux/fb.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/shared_folder.h"

namespace fbrt::fbdev {

// A DRM/KMS device is not driven through these requests: the library
// presents on it (display/output_drm.h); its Ops are the kernel's, which refuse.
enum class Kind { linux_device, virtual_file, drm_device };

// Where the framebuffer is and how it is driven.
struct Location {
  Kind kind = Kind::virtual_file;
  // The per-user default in a shared directory: opened without following a
  // symbolic link and used only when the caller owns it, so that another user
  // cannot plant a file or link there and have it written.
  bool owner_only = false;
  // The path given does not fit in `path`, which then holds only its
  // beginning, for messages: such a location is refused, never opened under
  // a shortened name.
  bool too_long = false;
  char path[256] = {};
};

// The rule of shared folders for the file at `where`: the per-user file is
// this user's by its name, wherever it lies.
inline shared_folder::Guard guard_of(const Location& where) {
  return where.owner_only ? shared_folder::Guard::always : shared_folder::Guard::where_shared;
}

// Where a mapping of pixel memory goes: the caller maps `bytes` of the open
// file `fd` from `offset` (the application window's framebuffer place) and
// returns the application address, or 0 when the kernel refuses. The
// platform decides what to map; the caller, where.
using Place = Addr (*)(int fd, std::size_t bytes, off_t offset);

// The requests of one kind. Each returns what the ioctl would: 0 (or the
// non-negative result) on success, -1 with errno set on failure. All of them
// are async-signal-safe except map.
struct Ops {
  int (*open)(const Location& where);
  int (*get_var)(int fd, fb_var_screeninfo& var);
  int (*put_var)(int fd, fb_var_screeninfo& var);
  int (*get_fix)(int fd, fb_fix_screeninfo& fix);
  int (*put_cmap)(int fd, const fb_cmap& cmap);
  int (*get_cmap)(int fd, fb_cmap& cmap);
  int (*pan)(int fd, fb_var_screeninfo& var);
  int (*wait_vsync)(int fd);
  int (*blank)(int fd, int how);
  // Maps `bytes` of pixel memory through `place` and returns the address of
  // the first pixel, or 0 when refused.
  Addr (*map)(int fd, std::size_t bytes, Place place);
};

extern const Ops linux_ops;
extern const Ops virtual_ops;

// $FRAMEBUFFER, else /dev/fb0, else the first DRM device with a connected
// display; when there is none of these, the per-user virtual framebuffer
// (default_virtual_path). A character device is driven for real (a DRM one
// through DRM); anything else (a regular file, a path not there yet) is
// virtual.
Location locate();

// $XDG_RUNTIME_DIR/fbrt-fb0 when that directory is set, else
// /tmp/fbrt-fb0-<uid>.
Location default_virtual_location();

// The framebuffer chosen at start-up (again only when start-up falls back
// to the virtual framebuffer), for the messages that name it; selecting a
// virtual one reads its settings (configure_virtual).
void select(const Location& where);
const Location& selected();

}  // namespace fbrt::fbdev
