// An fbdev device, or a virtual framebuffer served like one. A mode it
// grants exactly is drawn straight into its memory. An emulated screen is
// presented in its memory at the geometry it runs at: the DRM core's fbdev
// emulation (vc4 on a Raspberry Pi, bochs, cirrus, virtio-gpu) has one
// buffer the size of the monitor's mode, and what lands there is sent to
// the display by the kernel (scanned out, or copied by its damage worker),
// so a frame needs no request to be shown.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "display/output.h"
#include "platform/checked_size.h"
#include "platform/descriptors.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"
#include "platform/mappings.h"

namespace fbrt::display {

namespace {

bool same_geometry(const fb_var_screeninfo& a, const fb_var_screeninfo& b) {
  return a.xres == b.xres && a.yres == b.yres && a.xres_virtual == b.xres_virtual &&
         a.yres_virtual == b.yres_virtual && a.xoffset == b.xoffset && a.yoffset == b.yoffset &&
         a.bits_per_pixel == b.bits_per_pixel;
}

// What drawing assumes of the device's memory: rows of exactly the width,
// all the pages, the library's pixel format for the depth.
bool exact_var(const fb_var_screeninfo& v, std::uint32_t width, std::uint32_t height,
               std::uint32_t bits, std::uint32_t pages) {
  return v.xres == width && v.yres == height && v.xres_virtual == width &&
         v.yres_virtual >= std::uint64_t{height} * pages && v.bits_per_pixel == bits &&
         same_format(format_of(v), drawn_format(bits));
}

bool exact_fix(const fb_fix_screeninfo& f, std::uint32_t width, std::uint32_t bits) {
  const bool visual = bits == 8
                          ? f.visual == FB_VISUAL_PSEUDOCOLOR
                          : f.visual == FB_VISUAL_TRUECOLOR || f.visual == FB_VISUAL_DIRECTCOLOR;
  return visual && f.line_length == std::uint64_t{width} * (bits / 8);
}

// Whether the presenter can write the device's pixels at that geometry.
bool presentable(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
  const std::uint32_t bits = var.bits_per_pixel;
  if (bits != 16 && bits != 24 && bits != 32) return false;
  if (fix.visual != FB_VISUAL_TRUECOLOR && fix.visual != FB_VISUAL_DIRECTCOLOR) return false;
  if (var.xres == 0 || var.yres == 0) return false;
  return fix.line_length >= std::uint64_t{var.xres} * (bits / 8);
}

// Why a virtual framebuffer file was refused, from what its open found; the
// file is looked at again only to name what is there.
void say_why_virtual_refused(const fbdev::Location& where, int err, char* why,
                             std::size_t why_bytes) {
  struct stat st {};
  const bool found = lstat(where.path, &st) == 0;
  switch (err) {
    case fbdev::kNoDevice:
      std::snprintf(why, why_bytes,
                    "is a file that holds no virtual framebuffer (it was left as it is)");
      return;
    case fbdev::kCutShort:
      std::snprintf(
          why, why_bytes,
          "is a virtual framebuffer file of %lld bytes, shorter than the %llu its header gives "
          "(it was left as it is)",
          found ? static_cast<long long>(st.st_size) : 0LL,
          static_cast<unsigned long long>(fbdev::kVirtualHeaderBytes) + fbdev::kVirtualMemoryBytes);
      return;
    case fbdev::kNotAFile:
      std::snprintf(why, why_bytes, "is not a regular file (it was left as it is)");
      return;
    case fbdev::kNotOwner:
      std::snprintf(why, why_bytes, "belongs to user %u, not to this user (it was left as it is)",
                    found ? static_cast<unsigned>(st.st_uid) : 0u);
      return;
    case fbdev::kLocked:
      std::snprintf(
          why, why_bytes,
          "is kept locked by another process before it holds a virtual framebuffer (it was "
          "left as it is)");
      return;
    case ENAMETOOLONG:
      std::snprintf(why, why_bytes, "is a path longer than %zu characters, which was not used",
                    sizeof where.path - 1);
      return;
    case ELOOP:
      if (where.owner_only && found && S_ISLNK(st.st_mode)) {
        std::snprintf(why, why_bytes,
                      "is a symbolic link, which is not followed there (it was left as it is)");
        return;
      }
      break;
    default:
      break;
  }
  std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(err));
}

class FbdevOutput final : public Output {
 public:
  FbdevOutput(const fbdev::Location& where, const fbdev::Ops& ops, int fd,
              const fb_var_screeninfo& var, const fb_fix_screeninfo& fix)
      : where_(where), ops_(ops), fd_(fd), boot_var_(var), boot_fix_(fix), var_(var) {
    width_ = var.xres;
    height_ = var.yres;
    line_bytes_ = fix.line_length;
    format_ = format_of(var);
    if (ordinary()) {
      void* page =
          mmap(nullptr, fbdev::kVirtualHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      if (page != MAP_FAILED) header_ = page;
    }
  }
  ~FbdevOutput() override {
    close_frames();
    if (header_) munmap(header_, fbdev::kVirtualHeaderBytes);
    descriptors::close(fd_);
  }

  int handle() const override { return fd_; }

  Geometry boot() const override {
    std::uint32_t line = boot_fix_.line_length;
    if (line == 0) line = boot_var_.xres * 2;
    return {boot_var_.xres, boot_var_.yres, boot_var_.bits_per_pixel, line};
  }

  bool map_boot(fbdev::Place place, DrawableBytes drawable, Mapped& screen, char* why,
                std::size_t why_bytes) override {
    const fb_var_screeninfo& v = boot_var_;
    // What the device's geometry claims, or more where drawing stores wider
    // pixels (two bytes from 9 to 15 bits) and the device's memory holds them.
    const std::uint64_t claimed = std::uint64_t{v.xres} * v.yres * (v.bits_per_pixel / 8);
    const std::uint64_t bytes = std::max(
        claimed,
        std::min<std::uint64_t>(drawable(v.xres, v.yres, v.bits_per_pixel), boot_fix_.smem_len));
    if (bytes == 0) {
      std::snprintf(why, why_bytes,
                    "reports %ux%u at %u bits per pixel, which holds no pixels to map", v.xres,
                    v.yres, v.bits_per_pixel);
      return false;
    }
    // A screen larger than the host's address space (a 32-bit host) is
    // refused for the same reason a driver refuses more than its memory.
    errno = bytes > SIZE_MAX ? EINVAL : 0;
    const Addr fb = bytes > SIZE_MAX ? 0 : ops_.map(fd_, static_cast<std::size_t>(bytes), place);
    if (fb == 0) {
      std::snprintf(why, why_bytes, "could not be mapped for %ux%u at %u bits per pixel (%s)",
                    v.xres, v.yres, v.bits_per_pixel,
                    errno != 0 ? std::strerror(errno) : "the mapping was refused");
      return false;
    }
    screen = {fb, static_cast<std::size_t>(bytes), boot().line_bytes, ordinary()};
    return true;
  }

  bool grants(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
              std::uint32_t pages) override {
    request(width, height, bits, pages);
    fb_var_screeninfo test = request_;
    test.activate = (request_.activate & ~FB_ACTIVATE_MASK) | FB_ACTIVATE_TEST;
    return ops_.put_var(fd_, test) == 0 && exact_var(test, width, height, bits, pages);
  }

  bool set_exact(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                 std::uint32_t pages) override {
    fb_var_screeninfo set = request_;
    fb_var_screeninfo now{};
    if (ops_.put_var(fd_, set) == 0 && ops_.get_var(fd_, now) == 0 &&
        exact_var(now, width, height, bits, pages) && ops_.get_fix(fd_, fix_) == 0 &&
        exact_fix(fix_, width, bits) && pans(now)) {
      var_ = now;
      return true;
    }
    // Granted when asked, not when set: the device goes back to its own.
    restore_boot(true);
    return false;
  }

  void set_anyway(DirectMode& mode) override {
    var_ = request_;
    mode.set_failed = ops_.put_var(fd_, var_) != 0;
  }

  void map_mode(fbdev::Place place, DirectMode& mode) override {
    mode.fix_failed = ops_.get_fix(fd_, fix_) != 0;
    const std::uint64_t bytes =
        std::uint64_t{var_.xres} * var_.yres * 2 * (var_.bits_per_pixel / 8);
    const Addr fb = bytes > SIZE_MAX ? 0 : ops_.map(fd_, static_cast<std::size_t>(bytes), place);
    mode.screen = {fb, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)),
                   fix_.line_length, ordinary()};
  }

  // The request takes a whole fb_var_screeninfo: the pan record in front of
  // the rest of the latest device information.
  int pan(int fd, const PanRecord& r) override {
    fb_var_screeninfo v = var_;
    v.xres = r.xres;
    v.yres = r.yres;
    v.xres_virtual = r.xres_virtual;
    v.yres_virtual = r.yres_virtual;
    v.xoffset = r.xoffset;
    v.yoffset = r.yoffset;
    v.bits_per_pixel = r.bits_per_pixel;
    v.grayscale = r.grayscale;
    return ops_.pan(fd, v);
  }
  int put_cmap(int fd, const fb_cmap& cmap) override { return ops_.put_cmap(fd, cmap); }
  int wait_vsync(int fd) override { return ops_.wait_vsync(fd); }
  int blank(int fd, int how) override { return ops_.blank(fd, how); }

  // Async-signal-safe: open, the device requests, close.
  void restore_boot(bool only_when_changed) override {
    const int fd = ops_.open(where_);  // a handle of its own: the signal may have come mid-request
    if (fd < 0) return;
    fb_var_screeninfo now{};
    if (!only_when_changed || (ops_.get_var(fd, now) == 0 && !same_geometry(now, boot_var_))) {
      fb_var_screeninfo v = boot_var_;
      v.activate = FB_ACTIVATE_NOW;
      ops_.put_var(fd, v);
    }
    close(fd);
  }

  bool can_present() const override { return presentable(boot_var_, boot_fix_); }

  bool open_frames(char* why, std::size_t why_bytes) override;
  void close_frames() override {
    if (map_) munmap(map_, map_bytes_);
    map_ = nullptr;
    visible_ = nullptr;
    if (frames_fd_ >= 0) close(frames_fd_);
    frames_fd_ = -1;
  }

  unsigned frames() const override { return 1; }
  void settle() override {}
  std::uint8_t* frame() override { return visible_; }
  void show(std::uint32_t top, std::uint32_t bottom) override {
    if (header_) fbdev::note_frame(fbdev::live_of(header_), top, bottom);
  }
  bool wait_vblank() override { return ops_.wait_vsync(frames_fd_) == 0; }
  // The device's geometry is never changed for an emulated screen, and the
  // console is kept out of the picture by the terminal's graphics mode, so
  // there is nothing to take or give back.
  bool take() override { return true; }
  void give_back() override {}
  void detach() override {
    if (map_) mappings::commit(reinterpret_cast<std::byte*>(map_), map_bytes_);
  }

 private:
  bool keeps_pictures() const override { return ordinary(); }
  bool keep_last_picture(std::string& why) override {
    return fbdev::keep_last_picture(where_, why);
  }
  void forget_last_picture() override { fbdev::forget_last_picture(where_); }
  void say_picture(bool shown) override {
    if (header_) fbdev::note_shown(fbdev::live_of(header_), shown);
  }

  // A virtual framebuffer's memory is its file's.
  bool ordinary() const { return where_.kind == fbdev::Kind::virtual_file; }

  // The request of a mode: the device's latest information with the
  // geometry asked for; every other field, the offsets included, goes back
  // as the device reported it.
  void request(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t pages) {
    ops_.get_var(fd_, request_);
    request_.xres = request_.xres_virtual = width;
    request_.yres = height;
    request_.yres_virtual = height * pages;
    request_.bits_per_pixel = bits;
  }

  // Both pages must be ones the display can show. The fbdev emulation
  // "accepts" a smaller size inside its buffer but still scans out the
  // whole monitor's mode from the top, and refuses to pan anywhere else.
  // The offsets end as the device reported them: a switch does not pan.
  bool pans(const fb_var_screeninfo& v) {
    fb_var_screeninfo page = v;
    page.yoffset = v.yoffset == 0 ? v.yres : 0;
    if (ops_.pan(fd_, page) != 0) return false;
    page.yoffset = v.yoffset;
    return ops_.pan(fd_, page) == 0;
  }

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
  // A virtual framebuffer's header page, where the watchers of the file
  // learn of each frame.
  void* header_ = nullptr;
};

// The visible page at the pan offset the device runs at, on a handle of its
// own. A virtual framebuffer keeps its pixels one header page into its
// file; the mapping starts with the header, since the pixels cannot start
// one where the host's page is larger (16 KiB and 64 KiB pages on some ARM
// kernels).
bool FbdevOutput::open_frames(char* why, std::size_t why_bytes) {
  if (map_) return true;
  const fb_var_screeninfo& var = boot_var_;
  const fb_fix_screeninfo& fix = boot_fix_;
  if (!can_present()) {
    std::snprintf(why, why_bytes,
                  "runs at %u bits per pixel with a visual the library cannot convert to",
                  var.bits_per_pixel);
    return false;
  }
  const int fd = ops_.open(where_);
  if (fd < 0) {
    std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(errno));
    return false;
  }
  // The shown area, from the device's own report, in sums that cannot
  // wrap: the frames are its rows, each a whole line (the first frame
  // clears whole lines), so it must fit the memory there is.
  const bool file = where_.kind == fbdev::Kind::virtual_file;
  const std::uint64_t memory = file ? fbdev::kVirtualMemoryBytes : fix.smem_len;
  const std::optional<fbdev::ShownSpan> span = fbdev::shown_span(var, fix.line_length);
  const CheckedSize end =
      span ? CheckedSize{span->begin} + CheckedSize{var.yres} * fix.line_length : CheckedSize{-1};
  if (!end.fits_in(memory != 0 ? memory : SIZE_MAX / 2)) {
    close(fd);
    std::snprintf(why, why_bytes, "claims a geometry larger than its memory");
    return false;
  }
  const std::uint64_t pixels = *end.value();
  const std::size_t header = file ? fbdev::kVirtualHeaderBytes : 0;
  const std::size_t bytes = header + static_cast<std::size_t>(pixels);
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    std::snprintf(why, why_bytes, "could not be mapped (%s)", std::strerror(errno));
    close(fd);
    return false;
  }
  frames_fd_ = fd;
  map_ = static_cast<std::uint8_t*>(map);
  map_bytes_ = bytes;
  visible_ = map_ + (bytes - std::size_t{var.yres} * fix.line_length);
  return true;
}

}  // namespace

std::unique_ptr<Output> open_fbdev(const fbdev::Location& where, char* why, std::size_t why_bytes) {
  const fbdev::Ops& ops =
      where.kind == fbdev::Kind::linux_device ? fbdev::linux_ops : fbdev::virtual_ops;
  const int fd = ops.open(where);
  if (fd < 0) {
    const int err = errno;
    if (where.kind == fbdev::Kind::virtual_file) {
      say_why_virtual_refused(where, err, why, why_bytes);
    } else {
      std::snprintf(why, why_bytes, "could not be opened (%s%s)", std::strerror(err),
                    err == EACCES || err == EPERM ? "; is the user in the video group?" : "");
    }
    return nullptr;
  }
  fb_var_screeninfo v{};
  fb_fix_screeninfo f{};
  if (ops.get_var(fd, v) != 0 || ops.get_fix(fd, f) != 0) {
    std::snprintf(why, why_bytes, "is not a framebuffer (%s)", std::strerror(errno));
    descriptors::close(fd);
    return nullptr;
  }
  std::unique_ptr<Output> out(new (std::nothrow) FbdevOutput(where, ops, fd, v, f));
  if (!out) {
    std::snprintf(why, why_bytes, "could not be used (%s)", std::strerror(ENOMEM));
    descriptors::close(fd);
  }
  return out;
}

}  // namespace fbrt::display
