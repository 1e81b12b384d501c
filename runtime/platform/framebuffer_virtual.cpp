// The virtual framebuffer: the fbdev requests served in-process the way a
// kernel driver serves them, with its state in a file. Every request reads
// and writes the header with pread/pwrite on the caller's descriptor, so any
// handle opened on the file sees the same device, and the requests stay
// async-signal-safe.
#include "platform/framebuffer_virtual.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/checked_size.h"
#include "platform/eintr.h"
#include "platform/framebuffer.h"
#include "platform/framebuffer_virtual_file.h"
#include "platform/notes.h"
#include "platform/pixel_format.h"
#include "platform/shared_folder.h"
#include "platform/ticks.h"

namespace fbrt::fbdev {

namespace {

Geometry startup_geometry;
std::uint32_t startup_refresh_hz = kVirtualRefreshHz;
bool refuse_geometry = false;
// FBRT_VIRTUAL_KMS=1: the file plays the DRM core's fbdev emulation, as a
// current Raspberry Pi runs it (see put_var_kms).
bool kms_like = false;

std::uint32_t line_bytes(const fb_var_screeninfo& v) {
  return v.xres_virtual * (v.bits_per_pixel / 8);
}

int fail(int err) {
  errno = err;
  return -1;
}

// What a driver's own state always satisfies, whatever was asked of it: the
// shown page inside the virtual screen, a virtual row inside a line, every
// line inside the video memory. A header that says otherwise was not written
// by a device; its geometry would send whoever maps it past the memory.
bool fits_memory(const VirtualHeader& h) {
  const fb_var_screeninfo& v = h.var;
  if (v.bits_per_pixel > 32) return false;
  const std::uint32_t bpp = (v.bits_per_pixel + 7) / 8;
  return (CheckedSize{v.xoffset} + v.xres).fits_in(v.xres_virtual) &&
         (CheckedSize{v.yoffset} + v.yres).fits_in(v.yres_virtual) &&
         (CheckedSize{v.xres_virtual} * bpp).fits_in(h.line_length) &&
         (CheckedSize{v.yres_virtual} * h.line_length).fits_in(h.memory_bytes);
}

// The header as every request of the device reads it: a file whose geometry
// does not fit its memory holds no device, like one without the magic.
bool read_device(int fd, VirtualHeader& h) {
  if (!read_header(fd, h)) return false;
  if (fits_memory(h)) return true;
  errno = kNoDevice;
  return false;
}

// Moves the offsets so that the visible page stays inside the virtual
// screen, as fb_set_var leaves them; the virtual size is at least the
// visible size here.
void keep_page_inside(fb_var_screeninfo& v) {
  if (v.xoffset > v.xres_virtual - v.xres) v.xoffset = v.xres_virtual - v.xres;
  if (v.yoffset > v.yres_virtual - v.yres) v.yoffset = v.yres_virtual - v.yres;
}

// A new device: the start-up geometry, one page, grey-ramp colour map, and
// the memory of the two such pages a mode switch at that geometry asks for.
// On failure the file is left empty again, as it was found.
bool initialise(int fd) {
  VirtualHeader h;
  fb_var_screeninfo& v = h.var;
  v.xres = v.xres_virtual = startup_geometry.width;
  v.yres = v.yres_virtual = startup_geometry.height;
  v.bits_per_pixel = startup_geometry.bits;
  v.height = v.width = ~0u;
  set_format(v, drawn_format(v.bits_per_pixel));
  h.line_length = line_bytes(v);
  // parse_geometry let through only a geometry whose two pages fit.
  h.memory_bytes = h.line_length * v.yres * 2;
  h.refresh_hz = startup_refresh_hz;
  for (int i = 0; i < 256; ++i)
    h.red[i] = h.green[i] = h.blue[i] = static_cast<std::uint16_t>(i * 257);
  // The magic goes in last, so that a process reading the header without the
  // lock never takes a header still being written for a device.
  const int err = reserve(fd, file_bytes(h));
  if (err == 0 && write_header(fd, h) &&
      pwrite(fd, kVirtualMagic, sizeof kVirtualMagic, 0) ==
          static_cast<ssize_t>(sizeof kVirtualMagic))
    return true;
  const int why = err != 0 ? err : errno;
  // Should even this fail, the refusal still names the first failure.
  const int emptied = ftruncate(fd, 0);
  (void)emptied;
  errno = why;
  return false;
}

// Set by configure_virtual: the next open is start-up's, which may create
// the file, wait for the header lock and make a new device.
volatile sig_atomic_t first_open = 1;

// 0 when the descriptor holds a complete device: a header whose geometry
// fits its memory, and all the memory it gives.
int check_device(int fd) {
  VirtualHeader h;
  if (!read_device(fd, h)) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  return st.st_size < file_bytes(h) ? kCutShort : 0;
}

// Takes the write lock on the header, trying again every 10 ms for at most
// kLockWaitMs when `wait` is set; a bounded wait, so that a process holding
// the lock for ever cannot hold up start-up, which has the terminal in raw
// mode already. nanosleep and fcntl keep it async-signal-safe.
bool lock_header(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_len = kVirtualHeaderBytes;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (again_on_eintr([&] { return fcntl(fd, F_SETLK, &lock); }) == 0) return true;
    if ((errno != EACCES && errno != EAGAIN) || !wait || waited_ms >= kLockWaitMs) break;
    const timespec tick{0, 10'000'000};
    nanosleep(&tick, nullptr);
  }
  errno = kLocked;
  return false;
}

int open_virtual(const Location& where) {
  const bool first = first_open != 0;
  first_open = 0;
  if (where.too_long) return fail(ENAMETOOLONG);
  const int fd =
      shared_folder::open(where.path, first ? O_RDWR | O_CREAT : O_RDWR, 0600, guard_of(where));
  if (fd < 0) return -1;
  struct stat st {};
  int err = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? kNotAFile : check_device(fd);
  // A complete device is used as it is, without the lock: readers never
  // wait, whoever else has the file open or locked.
  if (err == kNoDevice && first) {
    // Only an empty file (one just created) becomes a new device: a file
    // with other contents is somebody's data and is left as it is. The
    // header is locked meanwhile, so that a process opening the file at the
    // same moment finds the device complete or not at all, and a file being
    // made by another process is looked at again once that one is done.
    if (!lock_header(fd, F_WRLCK, true)) {
      err = errno;
    } else {
      err = check_device(fd);
      if (err == kNoDevice && fstat(fd, &st) == 0 && st.st_size == 0)
        err = initialise(fd) ? 0 : errno;
      lock_header(fd, F_UNLCK, false);
    }
  }
  VirtualHeader h;
  if (err == 0 && fstat(fd, &st) == 0 && read_device(fd, h)) {
    // The virtual screen lies inside the memory: read_device checked it.
    const auto screen = static_cast<off_t>(std::uint64_t{h.var.yres_virtual} * h.line_length);
    note_device_file(where.path, st, static_cast<off_t>(h.header_bytes) + screen);
  }
  if (err != 0) {
    close(fd);
    return fail(err);
  }
  return fd;
}

int get_var(int fd, fb_var_screeninfo& var) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  var = h.var;
  return 0;
}

bool testing_only(const fb_var_screeninfo& v) {
  return (v.activate & FB_ACTIVATE_MASK) == FB_ACTIVATE_TEST;
}

// The DRM core's fbdev emulation, as measured with its drivers: one buffer
// of the monitor's size and depth that never changes. No request at 8 bits
// is granted; a request that fits inside the buffer at no more than its
// depth is "accepted" with the buffer's own depth and virtual size, and only
// the visible size taken; the line length stays that of the buffer.
int put_var_kms(int fd, VirtualHeader& h, fb_var_screeninfo& var) {
  const fb_var_screeninfo& own = h.var;
  fb_var_screeninfo v = var;
  if (v.bits_per_pixel == 8 || v.bits_per_pixel > own.bits_per_pixel || v.xres == 0 ||
      v.yres == 0 || v.xres > own.xres_virtual || v.yres > own.yres_virtual ||
      v.xres_virtual > own.xres_virtual || v.yres_virtual > own.yres_virtual)
    return fail(EINVAL);
  v.xres_virtual = own.xres_virtual;
  v.yres_virtual = own.yres_virtual;
  v.bits_per_pixel = own.bits_per_pixel;
  v.red = own.red;
  v.green = own.green;
  v.blue = own.blue;
  v.transp = own.transp;
  keep_page_inside(v);
  var = v;
  if (testing_only(v)) return 0;
  h.var = v;
  return write_header(fd, h) ? 0 : -1;
}

// What a driver's check_var does: the virtual size at least the visible
// size, a depth it can show, everything inside video memory, the offsets
// moved so the visible page stays inside the virtual screen. The memory
// grows for a larger geometry, as far as kVirtualMemoryLimit. A change the
// file-size limit would not let it write is refused, also when it is only
// tested, since the device could not make it.
int put_var(int fd, fb_var_screeninfo& var) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  if (refuse_geometry) return fail(EINVAL);
  if (!within_file_size_limit(sizeof h)) return -1;
  if (kms_like) return put_var_kms(fd, h, var);
  fb_var_screeninfo v = var;
  if (v.xres == 0 || v.yres == 0) return fail(EINVAL);
  if (v.bits_per_pixel != 8 && v.bits_per_pixel != 16 && v.bits_per_pixel != 32)
    return fail(EINVAL);
  if (v.xres_virtual < v.xres) v.xres_virtual = v.xres;
  if (v.yres_virtual < v.yres) v.yres_virtual = v.yres;
  const CheckedSize bytes = CheckedSize{v.xres_virtual} * (v.bits_per_pixel / 8) * v.yres_virtual;
  if (!bytes.fits_in(kVirtualMemoryLimit)) return fail(EINVAL);
  const std::uint64_t memory = *bytes.value();
  keep_page_inside(v);
  set_format(v, drawn_format(v.bits_per_pixel));
  var = v;
  if (testing_only(v))
    return memory <= h.memory_bytes ||
                   within_file_size_limit(static_cast<off_t>(h.header_bytes + memory))
               ? 0
               : -1;
  if (const int err = grow(fd, h, memory); err != 0) return fail(err);
  h.var = v;
  h.line_length = line_bytes(v);
  return write_header(fd, h) ? 0 : -1;
}

int get_fix(int fd, fb_fix_screeninfo& fix) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  fix = fb_fix_screeninfo{};
  std::memcpy(fix.id, "virtual fb", 11);
  fix.smem_len = h.memory_bytes;
  fix.type = FB_TYPE_PACKED_PIXELS;
  fix.visual = h.var.bits_per_pixel == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
  fix.ypanstep = 1;
  fix.line_length = h.line_length;
  if (kms_like) {
    std::memcpy(fix.id, "kms fbdev", 10);
    fix.smem_len = h.var.yres_virtual * h.line_length;
  }
  return 0;
}

// What a driver checks of a colour-map request: the registers must exist
// and the tables be given. 1 when it may go on, 0 for an empty request
// (nothing to do), -1 with errno set otherwise.
int check_cmap(const fb_cmap& cmap) {
  if (cmap.start >= 256 || cmap.len > 256 - cmap.start) return fail(EINVAL);
  if (cmap.len == 0) return 0;
  if (!cmap.red || !cmap.green || !cmap.blue) return fail(EFAULT);
  return 1;
}

int put_cmap(int fd, const fb_cmap& cmap) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  const int bad = check_cmap(cmap);
  if (bad <= 0) return bad;
  // The emulation keeps only the console's 16 colours at 16 and 32 bits.
  if (kms_like && cmap.start + cmap.len > 16) return fail(EINVAL);
  const std::size_t n = cmap.len * sizeof(std::uint16_t);
  std::memcpy(h.red + cmap.start, cmap.red, n);
  std::memcpy(h.green + cmap.start, cmap.green, n);
  std::memcpy(h.blue + cmap.start, cmap.blue, n);
  if (cmap.transp) std::memcpy(h.transp + cmap.start, cmap.transp, n);
  return write_header(fd, h) ? 0 : -1;
}

int get_cmap(int fd, fb_cmap& cmap) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  const int bad = check_cmap(cmap);
  if (bad <= 0) return bad;
  const std::size_t n = cmap.len * sizeof(std::uint16_t);
  std::memcpy(cmap.red, h.red + cmap.start, n);
  std::memcpy(cmap.green, h.green + cmap.start, n);
  std::memcpy(cmap.blue, h.blue + cmap.start, n);
  if (cmap.transp) std::memcpy(cmap.transp, h.transp + cmap.start, n);
  return 0;
}

// Like fb_pan_display: the visible page of the current geometry must lie
// inside the virtual screen at the new offsets. The fbdev emulation scans
// out the whole monitor's mode from the offset, which must then stay 0
// (ENOSPC after an accepted smaller size).
int pan(int fd, fb_var_screeninfo& var) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  if (var.xoffset > h.var.xres_virtual - h.var.xres ||
      var.yoffset > h.var.yres_virtual - h.var.yres)
    return fail(EINVAL);
  if (kms_like && (var.xoffset != 0 || var.yoffset != 0)) return fail(ENOSPC);
  h.var.xoffset = var.xoffset;
  h.var.yoffset = var.yoffset;
  return write_header(fd, h) ? 0 : -1;
}

// A driver waits for its display's next vertical blank; this one for the
// next stand-in blank at the file's refresh rate.
int wait_vsync(int fd) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  ticks::sleep_to_next_tick(blank_period_ns(h));
  return 0;
}

int blank(int fd, int how) {
  VirtualHeader h;
  if (!read_device(fd, h)) return -1;
  if (how < FB_BLANK_UNBLANK || how > FB_BLANK_POWERDOWN) return fail(EINVAL);
  h.blank = static_cast<std::uint32_t>(how);
  return write_header(fd, h) ? 0 : -1;
}

// Like a driver's mmap: no more than its video memory, and only memory the
// file really holds (a mapping past its end faults on the first access).
// Only the pixels are mapped into the application's window, so no stray
// write of the application can reach the header. Where the host's page is
// larger than the header (16 KiB and 64 KiB pages on some ARM kernels) the
// pixels cannot start a mapping; the header page is mapped in front of them
// there, as the file lays them out.
Addr map(int fd, std::size_t bytes, Place place) {
  VirtualHeader h;
  if (!read_device(fd, h)) return 0;
  if (bytes == 0 || bytes > h.memory_bytes) {
    errno = EINVAL;
    return 0;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  const off_t end = static_cast<off_t>(h.header_bytes) + static_cast<off_t>(bytes);
  if (st.st_size < end) {
    errno = kCutShort;
    return 0;
  }
  const long page = sysconf(_SC_PAGESIZE);
  const bool pixels_alone = page > 0 && h.header_bytes % static_cast<std::uint32_t>(page) == 0;
  const Addr a = pixels_alone ? place(fd, bytes, static_cast<off_t>(h.header_bytes))
                              : place(fd, h.header_bytes + bytes, 0);
  if (a == 0) return 0;
  note_device_mapped(st, end);
  return pixels_alone ? a : a + h.header_bytes;
}

// A decimal number of at most 32 bits and nothing else: no sign, no
// spaces, no digits past what fits.
const char* parse_number(const char* text, std::uint32_t& out) {
  std::uint64_t v = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    if (v > UINT32_MAX) return nullptr;
  }
  if (p == text) return nullptr;
  out = static_cast<std::uint32_t>(v);
  return p;
}

}  // namespace

bool parse_geometry(const char* text, Geometry& g) {
  std::uint32_t w = 0, h = 0, b = 0;
  const char* p = parse_number(text, w);
  if (!p || *p != 'x' || !(p = parse_number(p + 1, h)) || *p != 'x' ||
      !(p = parse_number(p + 1, b)) || *p)
    return false;
  if (w == 0 || h == 0 || (b != 8 && b != 16 && b != 32)) return false;
  if (!(CheckedSize{w} * h * (b / 8) * 2).fits_in(kVirtualMemoryLimit)) return false;
  g = Geometry{w, h, b};
  return true;
}

bool parse_refresh(const char* text, std::uint32_t& hz) {
  std::uint32_t v = 0;
  const char* end = parse_number(text, v);
  if (!end || *end || v == 0 || v > kVirtualRefreshMaxHz) return false;
  hz = v;
  return true;
}

void configure_virtual() {
  // Start-up reads the settings again for the per-user file it falls back
  // to; a setting it cannot use is said the first time.
  static bool said_mode = false, said_refresh = false;
  startup_geometry = Geometry{};
  const char* mode = std::getenv("FBRT_VIRTUAL_MODE");
  if (mode && !parse_geometry(mode, startup_geometry) && !said_mode) {
    said_mode = true;
    notes::say(
        "FBRT_VIRTUAL_MODE=%s is not WIDTHxHEIGHTxBITS (bits 8, 16 or 32, two pages of at most "
        "%u MiB); using 1280x720x16",
        mode, kVirtualMemoryLimit >> 20);
  }
  startup_refresh_hz = kVirtualRefreshHz;
  const char* hz = std::getenv("FBRT_VIRTUAL_HZ");
  if (hz && !parse_refresh(hz, startup_refresh_hz) && !said_refresh) {
    said_refresh = true;
    notes::say("FBRT_VIRTUAL_HZ=%s is not a refresh rate of 1 to %u Hz; using %u", hz,
               kVirtualRefreshMaxHz, kVirtualRefreshHz);
  }
  const char* refuse = std::getenv("FBRT_VIRTUAL_REFUSE");
  refuse_geometry = refuse && std::strcmp(refuse, "1") == 0;
  const char* kms = std::getenv("FBRT_VIRTUAL_KMS");
  kms_like = kms && std::strcmp(kms, "1") == 0;
  forget_device_file();
  first_open = 1;
}

off_t size_its_header_gives(const char* path) {
  const int fd =
      shared_folder::open(path, O_RDONLY | O_NONBLOCK, 0, shared_folder::Guard::where_shared);
  VirtualHeader h;
  const bool read = fd >= 0 && read_header(fd, h);
  if (fd >= 0) close(fd);
  return read ? file_bytes(h) : 0;
}

const Ops virtual_ops = {open_virtual, get_var, put_var,    get_fix, put_cmap,
                         get_cmap,     pan,     wait_vsync, blank,   map};

}  // namespace fbrt::fbdev
