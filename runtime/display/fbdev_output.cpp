#include "display/fbdev_output.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/checked_size.h"
#include "platform/descriptors.h"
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

}  // namespace

FbdevOutput::FbdevOutput(const fbdev::Location& where, const fbdev::Ops& ops, int fd,
                         const fb_var_screeninfo& var, const fb_fix_screeninfo& fix,
                         Watched* watching)
    : Output(this, presentable(var, fix) ? this : nullptr, watching),
      where_(where),
      ops_(ops),
      fd_(fd),
      boot_var_(var),
      boot_fix_(fix),
      var_(var) {
  width_ = var.xres;
  height_ = var.yres;
  line_bytes_ = fix.line_length;
  format_ = format_of(var);
}

FbdevOutput::~FbdevOutput() {
  close_frames();
  descriptors::close(fd_);
}

Geometry FbdevOutput::boot() const {
  std::uint32_t line = boot_fix_.line_length;
  if (line == 0) line = boot_var_.xres * 2;
  return {boot_var_.xres, boot_var_.yres, boot_var_.bits_per_pixel, line};
}

bool FbdevOutput::map_boot(fbdev::Place place, DrawableBytes drawable, Mapped& screen, char* why,
                           std::size_t why_bytes) {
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
    std::snprintf(why, why_bytes, "could not be mapped for %ux%u at %u bits per pixel (%s)", v.xres,
                  v.yres, v.bits_per_pixel,
                  errno != 0 ? std::strerror(errno) : "the mapping was refused");
    return false;
  }
  screen = {fb, static_cast<std::size_t>(bytes), boot().line_bytes, memory().ordinary};
  return true;
}

bool FbdevOutput::grants(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                         std::uint32_t pages) {
  request(width, height, bits, pages);
  fb_var_screeninfo test = request_;
  test.activate = (request_.activate & ~FB_ACTIVATE_MASK) | FB_ACTIVATE_TEST;
  return ops_.put_var(fd_, test) == 0 && exact_var(test, width, height, bits, pages);
}

bool FbdevOutput::set_exact(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                            std::uint32_t pages) {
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

void FbdevOutput::set_anyway(DirectMode& mode) {
  var_ = request_;
  mode.set_failed = ops_.put_var(fd_, var_) != 0;
}

void FbdevOutput::map_mode(fbdev::Place place, DirectMode& mode) {
  mode.fix_failed = ops_.get_fix(fd_, fix_) != 0;
  const std::uint64_t bytes = std::uint64_t{var_.xres} * var_.yres * 2 * (var_.bits_per_pixel / 8);
  const Addr fb = bytes > SIZE_MAX ? 0 : ops_.map(fd_, static_cast<std::size_t>(bytes), place);
  mode.screen = {fb, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)),
                 fix_.line_length, memory().ordinary};
}

// The request takes a whole fb_var_screeninfo: the pan record in front of
// the rest of the latest device information.
int FbdevOutput::pan(int fd, const PanRecord& r) {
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

// Async-signal-safe: open, the device requests, close.
void FbdevOutput::restore_boot(bool only_when_changed) {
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

// The visible page at the pan offset the device runs at, on a handle of its
// own. Where the memory sits behind a header (a virtual framebuffer file),
// the mapping starts with the header, since the pixels cannot start one
// where the host's page is larger (16 KiB and 64 KiB pages on some ARM
// kernels).
bool FbdevOutput::open_frames(char* why, std::size_t why_bytes) {
  if (map_) return true;
  const fb_var_screeninfo& var = boot_var_;
  const fb_fix_screeninfo& fix = boot_fix_;
  const int fd = ops_.open(where_);
  if (fd < 0) {
    std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(errno));
    return false;
  }
  // The shown area, from the device's own report, in sums that cannot
  // wrap: the frames are its rows, each a whole line (the first frame
  // clears whole lines), so it must fit the memory there is.
  const Memory memory = this->memory();
  const std::optional<fbdev::ShownSpan> span = fbdev::shown_span(var, fix.line_length);
  const CheckedSize end =
      span ? CheckedSize{span->begin} + CheckedSize{var.yres} * fix.line_length : CheckedSize{-1};
  if (!end.fits_in(memory.bytes != 0 ? memory.bytes : SIZE_MAX / 2)) {
    close(fd);
    std::snprintf(why, why_bytes, "claims a geometry larger than its memory");
    return false;
  }
  const std::uint64_t pixels = *end.value();
  const std::size_t bytes = memory.header_bytes + static_cast<std::size_t>(pixels);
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

void FbdevOutput::close_frames() {
  if (map_) munmap(map_, map_bytes_);
  map_ = nullptr;
  visible_ = nullptr;
  if (frames_fd_ >= 0) close(frames_fd_);
  frames_fd_ = -1;
}

void FbdevOutput::show(std::uint32_t top, std::uint32_t bottom) { shown(top, bottom); }

void FbdevOutput::detach() {
  if (map_) mappings::commit(reinterpret_cast<std::byte*>(map_), map_bytes_);
}

// The request of a mode: the device's latest information with the geometry
// asked for; every other field, the offsets included, goes back as the
// device reported it.
void FbdevOutput::request(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                          std::uint32_t pages) {
  ops_.get_var(fd_, request_);
  request_.xres = request_.xres_virtual = width;
  request_.yres = height;
  request_.yres_virtual = height * pages;
  request_.bits_per_pixel = bits;
}

// Both pages must be ones the display can show. The fbdev emulation
// "accepts" a smaller size inside its buffer but still scans out the whole
// monitor's mode from the top, and refuses to pan anywhere else. The
// offsets end as the device reported them: a switch does not pan.
bool FbdevOutput::pans(const fb_var_screeninfo& v) {
  fb_var_screeninfo page = v;
  page.yoffset = v.yoffset == 0 ? v.yres : 0;
  if (ops_.pan(fd_, page) != 0) return false;
  page.yoffset = v.yoffset;
  return ops_.pan(fd_, page) == 0;
}

Opened open_device(const fbdev::Location& where, const fbdev::Ops& ops,
                   void (*refused)(const fbdev::Location&, int, char*, std::size_t), char* why,
                   std::size_t why_bytes) {
  Opened o;
  const int fd = ops.open(where);
  if (fd < 0) {
    refused(where, errno, why, why_bytes);
    return o;
  }
  if (ops.get_var(fd, o.var) != 0 || ops.get_fix(fd, o.fix) != 0) {
    std::snprintf(why, why_bytes, "is not a framebuffer (%s)", std::strerror(errno));
    descriptors::close(fd);
    return o;
  }
  o.fd = fd;
  return o;
}

}  // namespace fbrt::display
