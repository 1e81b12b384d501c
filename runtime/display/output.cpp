// Choosing the kind of display device, once, from where start-up found it;
// and what a device without the fbdev requests answers to them.
#include "display/output.h"

#include <cerrno>

namespace fbrt::display {

std::unique_ptr<Output> open_output(const fbdev::Location& where, char* why,
                                    std::size_t why_bytes) {
  if (where.kind == fbdev::Kind::drm_device) return open_drm(where, why, why_bytes);
  return open_fbdev(where, why, why_bytes);
}

namespace {

int refused() {
  errno = EINVAL;
  return -1;
}

}  // namespace

int Output::pan(int, const PanRecord&) { return refused(); }
int Output::put_cmap(int, const fb_cmap&) { return refused(); }
int Output::wait_vsync(int) { return refused(); }
int Output::blank(int, int) { return refused(); }

}  // namespace fbrt::display
