// An fbdev device driven by the kernel (/dev/fb0, or a device named by
// $FRAMEBUFFER).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "display/fbdev_output.h"
#include "platform/descriptors.h"

namespace fbrt::display {

namespace {

void say_refused(const fbdev::Location&, int err, char* why, std::size_t why_bytes) {
  // Only a permission error adds the group hint; ENOENT, for one, gives just its strerror text in
  // the brackets.
  std::snprintf(why, why_bytes, "could not be opened (%s%s)", std::strerror(err),
                err == EACCES || err == EPERM ? "; is the user in the video group?" : "");
}

}  // namespace

// A null return always leaves its reason in `why`, written by say_refused through open_device or
// by the allocation branch below.
std::unique_ptr<Output> open_fbdev(const fbdev::Location& where, char* why, std::size_t why_bytes) {
  const Opened o = open_device(where, fbdev::linux_ops, say_refused, why, why_bytes);
  if (o.fd < 0) return nullptr;
  std::unique_ptr<Output> out(
      new (std::nothrow) FbdevOutput(where, fbdev::linux_ops, o.fd, o.var, o.fix, nullptr));
  // With no object made, nothing else holds the descriptor, so it is closed here before the null
  // goes back.
  if (!out) {
    std::snprintf(why, why_bytes, "could not be used (%s)", std::strerror(ENOMEM));
    descriptors::close(o.fd);
  }
  return out;
}

}  // namespace fbrt::display
