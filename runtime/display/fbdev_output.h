// What fbdev devices share, the kernel's and a virtual framebuffer file's:
// the requests of the direct path, and the frames of an emulated screen in
// the device's memory at the geometry it runs at. The DRM core's fbdev
// emulation (vc4 on a Raspberry Pi, bochs, cirrus, virtio-gpu) has one
// buffer the size of the monitor's mode, and what lands there is sent to
// the display by the kernel (scanned out, or copied by its damage worker),
// so a frame needs no request to be shown.
#pragma once

#include <linux/fb.h>

#include <cstddef>
#include <cstdint>

#include "display/output.h"
#include "platform/framebuffer.h"

namespace fbrt::display {

class FbdevOutput : public Direct, public Scanout, public Output {
 public:
  // `watching` is the device's own watched side, if it has one. The frames
  // are there only where the presenter can write the device's pixels at
  // the geometry it runs at.
  FbdevOutput(const fbdev::Location& where, const fbdev::Ops& ops, int fd,
              const fb_var_screeninfo& var, const fb_fix_screeninfo& fix, Watched* watching);
  ~FbdevOutput() override;

  // Output.
  int handle() const override { return fd_; }
  Geometry boot() const override;
  int blank(int fd, int how) override { return ops_.blank(fd, how); }

  // Direct.
  bool map_boot(fbdev::Place place, DrawableBytes drawable, Mapped& screen, char* why,
                std::size_t why_bytes) override;
  bool grants(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
              std::uint32_t pages) override;
  bool set_exact(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                 std::uint32_t pages) override;
  void set_anyway(DirectMode& mode) override;
  void map_mode(fbdev::Place place, DirectMode& mode) override;
  int pan(int fd, const PanRecord& record) override;
  int put_cmap(int fd, const fb_cmap& cmap) override { return ops_.put_cmap(fd, cmap); }
  int wait_vsync(int fd) override { return ops_.wait_vsync(fd); }
  void restore_boot(bool only_when_changed) override;

  // Scanout: one frame, the visible page, which shows what lands in it; the
  // device's geometry is never changed for an emulated screen, and the
  // console is kept out of the picture by the terminal's graphics mode, so
  // there is nothing to take or give back.
  bool open_frames(char* why, std::size_t why_bytes) override;
  void close_frames() override;
  unsigned frames() const override { return 1; }
  void settle() override {}
  std::uint8_t* frame() override { return visible_; }
  void show(std::uint32_t top, std::uint32_t bottom) override;
  bool wait_vblank() override { return ops_.wait_vsync(frames_fd_) == 0; }
  bool take() override { return true; }
  void give_back() override {}
  void detach() override;

 protected:
  // The memory behind the device's pixels: how much of it there is (0 when
  // the device does not say), how many bytes of the file come before the
  // first pixel, and whether it is ordinary memory (see Mapped).
  struct Memory {
    std::uint64_t bytes = 0;
    std::size_t header_bytes = 0;
    bool ordinary = false;
  };
  virtual Memory memory() const { return {boot_fix_.smem_len, 0, false}; }
  // A frame was written into the visible page.
  virtual void shown(std::uint32_t top, std::uint32_t bottom) { (void)top, (void)bottom; }

  const fbdev::Location& where() const { return where_; }

 private:
  void request(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t pages);
  bool pans(const fb_var_screeninfo& v);

  fbdev::Location where_;
  const fbdev::Ops& ops_;
  int fd_;
  fb_var_screeninfo boot_var_;
  fb_fix_screeninfo boot_fix_;
  fb_var_screeninfo var_;        // what the device runs at, as reported last
  fb_fix_screeninfo fix_{};      // the same
  fb_var_screeninfo request_{};  // the mode asked for last
  int frames_fd_ = -1;
  std::uint8_t* map_ = nullptr;
  std::size_t map_bytes_ = 0;
  std::uint8_t* visible_ = nullptr;
};

// Opens the device at `where` with `ops` and reads its information: the
// descriptor, or -1 with the reason in `why` (after `refused`, which says
// why the open itself failed, given errno).
struct Opened {
  int fd = -1;
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
};
Opened open_device(const fbdev::Location& where, const fbdev::Ops& ops,
                   void (*refused)(const fbdev::Location&, int err, char* why, std::size_t),
                   char* why, std::size_t why_bytes);

}  // namespace fbrt::display
