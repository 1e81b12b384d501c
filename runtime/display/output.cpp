// The backends, one a kind of display device: a new kind is a file of its
// own, which defines its open function, and a row here.
#include "display/output.h"

#include <cstdio>

namespace fbrt::display {

std::unique_ptr<Output> open_fbdev(const fbdev::Location&, char*, std::size_t);
std::unique_ptr<Output> open_virtual(const fbdev::Location&, char*, std::size_t);
std::unique_ptr<Output> open_drm(const fbdev::Location&, char*, std::size_t);

namespace {

struct Backend {
  fbdev::Kind kind;
  OpenBackend open;
};

constexpr Backend kBackends[] = {
    {fbdev::Kind::linux_device, open_fbdev},
    {fbdev::Kind::virtual_file, open_virtual},
    {fbdev::Kind::drm_device, open_drm},
};

}  // namespace

std::unique_ptr<Output> open_output(const fbdev::Location& where, char* why,
                                    std::size_t why_bytes) {
  for (const Backend& b : kBackends)
    if (b.kind == where.kind) return b.open(where, why, why_bytes);
  std::snprintf(why, why_bytes, "is a kind of device the library cannot drive");
  return nullptr;
}

}  // namespace fbrt::display
