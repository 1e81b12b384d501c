// Presenting on an fbdev device at the geometry it runs at. The DRM core's
// fbdev emulation (vc4 on a Raspberry Pi, bochs, cirrus, virtio-gpu) has one
// buffer the size of the monitor's mode; what lands in its memory is sent to
// the display by the kernel (scanned out, or copied by its damage worker),
// so a frame needs no request to be shown.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/output.h"
#include "platform/framebuffer_virtual.h"
#include "platform/mappings.h"

namespace fbrt::display {

namespace {

class FbdevOutput final : public Output {
 public:
  FbdevOutput(int fd, const fbdev::Ops& ops, std::uint8_t* map, std::size_t map_bytes,
              std::size_t visible_offset, const fb_var_screeninfo& var,
              const fb_fix_screeninfo& fix)
      : fd_(fd), ops_(ops), map_(map), map_bytes_(map_bytes), visible_(map + visible_offset) {
    width_ = var.xres;
    height_ = var.yres;
    line_bytes_ = fix.line_length;
    format_ = format_of(var);
  }
  ~FbdevOutput() override {
    munmap(map_, map_bytes_);
    close(fd_);
  }

  int handle() const override { return fd_; }
  unsigned frames() const override { return 1; }
  void settle() override {}
  std::uint8_t* frame() override { return visible_; }
  void show(std::uint32_t, std::uint32_t) override {}
  bool wait_vblank() override { return ops_.wait_vsync(fd_) == 0; }
  // The device's geometry is never changed for an emulated screen, and the
  // console is kept out of the picture by the terminal's graphics mode, so
  // there is nothing to take or give back.
  bool take() override { return true; }
  void give_back() override {}
  void detach() override { mappings::commit(reinterpret_cast<std::byte*>(map_), map_bytes_); }
  int blank(int how) override { return ops_.blank(fd_, how); }

 private:
  int fd_;
  const fbdev::Ops& ops_;
  std::uint8_t* map_;
  std::size_t map_bytes_;
  std::uint8_t* visible_;
};

}  // namespace

bool presentable(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
  const std::uint32_t bits = var.bits_per_pixel;
  if (bits != 16 && bits != 24 && bits != 32) return false;
  if (fix.visual != FB_VISUAL_TRUECOLOR && fix.visual != FB_VISUAL_DIRECTCOLOR) return false;
  if (var.xres == 0 || var.yres == 0) return false;
  return fix.line_length >= std::uint64_t{var.xres} * (bits / 8);
}

std::unique_ptr<Output> fbdev_output(const fbdev::Location& where, const fb_var_screeninfo& var,
                                     const fb_fix_screeninfo& fix, char* why,
                                     std::size_t why_bytes) {
  if (!presentable(var, fix)) {
    std::snprintf(why, why_bytes,
                  "runs at %u bits per pixel with a visual the library cannot convert to",
                  var.bits_per_pixel);
    return nullptr;
  }
  const fbdev::Ops& ops =
      where.kind == fbdev::Kind::linux_device ? fbdev::linux_ops : fbdev::virtual_ops;
  const int fd = ops.open(where);
  if (fd < 0) {
    std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(errno));
    return nullptr;
  }
  // The visible page at the pan offset the device runs at. A virtual
  // framebuffer keeps its pixels one header page into its file; the mapping
  // starts with the header, since the pixels cannot start one where the
  // host's page is larger (16 KiB and 64 KiB pages on some ARM kernels).
  const bool file = where.kind == fbdev::Kind::virtual_file;
  const std::size_t pixels = std::size_t{var.yoffset} * fix.line_length +
                             std::size_t{var.xoffset} * (var.bits_per_pixel / 8) +
                             std::size_t{var.yres} * fix.line_length;
  if (file && pixels > fbdev::kVirtualMemoryBytes) {
    close(fd);
    std::snprintf(why, why_bytes, "claims a geometry larger than its memory");
    return nullptr;
  }
  const std::size_t header = file ? fbdev::kVirtualHeaderBytes : 0;
  const std::size_t bytes = header + pixels;
  const std::size_t visible = bytes - std::size_t{var.yres} * fix.line_length;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    std::snprintf(why, why_bytes, "could not be mapped (%s)", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  return std::make_unique<FbdevOutput>(fd, ops, static_cast<std::uint8_t*>(map), bytes, visible,
                                       var, fix);
}

}  // namespace fbrt::display
