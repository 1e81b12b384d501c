#include "platform/framebuffer_snapshot.h"

#include <fcntl.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/checked_size.h"
#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Where the pixels are: `bytes` of memory from `offset` of the descriptor.
struct Memory {
  off_t offset = 0;
  std::uint64_t bytes = 0;
};

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void grey_ramp(Snapshot& shot) {
  for (int i = 0; i < 256; ++i)
    shot.red[i] = shot.green[i] = shot.blue[i] = static_cast<std::uint16_t>(i * 257);
}

bool read_virtual(int fd, const struct stat& st, Snapshot& shot, Memory& memory,
                  std::string& error) {
  VirtualHeader h;
  if (!read_header(fd, h)) return error = failure("not a virtual framebuffer"), false;
  shot.var = h.var;
  shot.line_length = h.line_length;
  std::memcpy(shot.red, h.red, sizeof shot.red);
  std::memcpy(shot.green, h.green, sizeof shot.green);
  std::memcpy(shot.blue, h.blue, sizeof shot.blue);
  memory.offset = static_cast<off_t>(h.header_bytes);
  const std::uint64_t held =
      st.st_size > memory.offset ? static_cast<std::uint64_t>(st.st_size - memory.offset) : 0;
  memory.bytes = held < h.memory_bytes ? held : h.memory_bytes;
  return true;
}

bool read_device(int fd, Snapshot& shot, Memory& memory, std::string& error) {
  fb_fix_screeninfo fix{};
  if (ioctl(fd, FBIOGET_VSCREENINFO, &shot.var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0)
    return error = failure("not a framebuffer"), false;
  shot.line_length = fix.line_length;
  memory.bytes = fix.smem_len;
  grey_ramp(shot);
  if (shot.var.bits_per_pixel == 8) {
    fb_cmap cmap{0, 256, shot.red, shot.green, shot.blue, nullptr};
    // Drivers without a readable colour map keep the grey ramp.
    if (ioctl(fd, FBIOGETCMAP, &cmap) != 0) grey_ramp(shot);
  }
  return true;
}

// The shown page must lie inside the memory: every row inside a line, every
// line inside the memory, in sums that cannot wrap. Where it starts goes to
// `begin`.
bool check_geometry(Snapshot& shot, const Memory& memory, std::uint64_t& begin,
                    std::string& error) {
  const fb_var_screeninfo& v = shot.var;
  if (v.bits_per_pixel != 8 && v.bits_per_pixel != 16 && v.bits_per_pixel != 32)
    return error = std::to_string(v.bits_per_pixel) + " bits per pixel is not supported", false;
  if (v.xres == 0 || v.yres == 0) return error = "no picture: empty geometry", false;
  // A driver that gives no line length packs its virtual rows; one that
  // does not fit 32 bits is no line length.
  if (shot.line_length == 0) {
    const CheckedSize packed = CheckedSize{v.xres_virtual} * (v.bits_per_pixel / 8);
    shot.line_length = packed.fits_in(UINT32_MAX) ? static_cast<std::uint32_t>(*packed.value()) : 0;
  }
  const std::optional<ShownSpan> span = shown_span(v, shot.line_length);
  if (!span || span->end > memory.bytes) {
    error = "the geometry " + std::to_string(v.xres) + "x" + std::to_string(v.yres) + "x" +
            std::to_string(v.bits_per_pixel) + " at offset " + std::to_string(v.xoffset) + "," +
            std::to_string(v.yoffset) + " (line " + std::to_string(shot.line_length) +
            " bytes) does not fit the " + std::to_string(memory.bytes) +
            " bytes of memory there are";
    return false;
  }
  begin = span->begin;
  return true;
}

}  // namespace

bool take_snapshot(const Location& where, Snapshot& shot, std::string& error) {
  if (where.too_long) return error = "the path is too long", false;
  Fd f;
  // Not blocking: a FIFO would otherwise hold the open until a writer came.
  f.fd = ::open(where.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return error = failure("cannot open"), false;
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return error = failure("cannot open"), false;
  Memory memory;
  if (S_ISREG(st.st_mode)) {
    if (!read_virtual(f.fd, st, shot, memory, error)) return false;
  } else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == FB_MAJOR) {
    if (!read_device(f.fd, shot, memory, error)) return false;
  } else {
    return error = "neither a regular file nor a framebuffer device", false;
  }
  // Only memory a file offset can reach is read (a 32-bit host's off_t).
  const std::uint64_t reachable =
      static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - memory.offset);
  if (memory.bytes > reachable) memory.bytes = reachable;
  std::uint64_t begin = 0;
  if (!check_geometry(shot, memory, begin, error)) return false;

  // Every row lies inside the memory checked above, so none of the offsets
  // below can wrap or pass off_t; the picture is no larger than that memory.
  const fb_var_screeninfo& v = shot.var;
  const std::size_t row = std::size_t{v.xres} * (v.bits_per_pixel / 8);
  const CheckedSize picture = CheckedSize{row} * v.yres;
  if (!picture.fits_in(SIZE_MAX))
    return error = "the picture does not fit this machine's memory", false;
  shot.pixels.assign(static_cast<std::size_t>(*picture.value()), 0);
  for (std::uint32_t y = 0; y < v.yres; ++y) {
    const off_t at =
        memory.offset + static_cast<off_t>(begin + std::uint64_t{y} * shot.line_length);
    std::size_t done = 0;
    while (done < row) {
      const ssize_t n = pread(f.fd, shot.pixels.data() + y * row + done, row - done,
                              at + static_cast<off_t>(done));
      if (n < 0) return error = failure("cannot read the pixels"), false;
      if (n == 0) return error = "cannot read the pixels: the memory ends early", false;
      done += static_cast<std::size_t>(n);
    }
  }
  return true;
}

}  // namespace fbrt::fbdev
