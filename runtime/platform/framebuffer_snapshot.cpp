#include "platform/framebuffer_snapshot.h"

#include <fcntl.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::string failure(const std::string& what) {
  const int err = errno;
  return what + ": " + std::strerror(err);
}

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

// A colour component of `length` bits at `offset`, widened to 8 bits.
std::uint8_t widen(std::uint32_t pixel, const fb_bitfield& f) {
  if (f.length == 0) return 0;
  const std::uint32_t length = f.length > 8 ? 8 : f.length;
  const std::uint32_t v = (pixel >> (f.offset + f.length - length)) & ((1u << length) - 1);
  std::uint32_t out = 0, bits = 0;
  for (; bits < 8; bits += length) out = (out << length) | v;
  return static_cast<std::uint8_t>(out >> (bits - 8));
}

// The shown page must lie inside the memory: every row inside a line, every
// line inside the memory.
bool check_geometry(Snapshot& shot, const Memory& memory, std::string& error) {
  const fb_var_screeninfo& v = shot.var;
  if (v.bits_per_pixel != 8 && v.bits_per_pixel != 16 && v.bits_per_pixel != 32)
    return error = std::to_string(v.bits_per_pixel) + " bits per pixel is not supported", false;
  if (v.xres == 0 || v.yres == 0) return error = "no picture: empty geometry", false;
  const std::uint64_t bpp = v.bits_per_pixel / 8;
  if (shot.line_length == 0)
    shot.line_length = static_cast<std::uint32_t>(std::uint64_t{v.xres_virtual} * bpp);
  const std::uint64_t row_end = (std::uint64_t{v.xoffset} + v.xres) * bpp;
  const std::uint64_t end = (std::uint64_t{v.yoffset} + v.yres - 1) * shot.line_length + row_end;
  if (row_end > shot.line_length || end > memory.bytes) {
    error = "the geometry " + std::to_string(v.xres) + "x" + std::to_string(v.yres) + "x" +
            std::to_string(v.bits_per_pixel) + " at offset " + std::to_string(v.xoffset) + "," +
            std::to_string(v.yoffset) + " (line " + std::to_string(shot.line_length) +
            " bytes) does not fit the " + std::to_string(memory.bytes) +
            " bytes of memory there are";
    return false;
  }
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
  if (!check_geometry(shot, memory, error)) return false;

  const fb_var_screeninfo& v = shot.var;
  const std::uint32_t bpp = v.bits_per_pixel / 8;
  const std::size_t row = std::size_t{v.xres} * bpp;
  shot.pixels.resize(row * v.yres);
  // Rows that lie end to end in the memory are read at once.
  const bool whole = v.xoffset == 0 && shot.line_length == row;
  const std::size_t piece = whole ? row * v.yres : row;
  for (std::uint32_t y = 0; y < v.yres; y += whole ? v.yres : 1) {
    const off_t at = memory.offset +
                     static_cast<off_t>(v.yoffset + y) * static_cast<off_t>(shot.line_length) +
                     static_cast<off_t>(v.xoffset * bpp);
    std::size_t done = 0;
    while (done < piece) {
      const ssize_t n = pread(f.fd, shot.pixels.data() + y * row + done, piece - done,
                              at + static_cast<off_t>(done));
      if (n < 0) return error = failure("cannot read the pixels"), false;
      if (n == 0) return error = "cannot read the pixels: the memory ends early", false;
      done += static_cast<std::size_t>(n);
    }
  }
  return true;
}

bool last_picture_location(const Location& of, Location& last) {
  last = of;
  last.kind = Kind::virtual_file;
  const int length = std::snprintf(last.path, sizeof last.path, "%s.last", of.path);
  last.too_long = of.too_long || length < 0 || static_cast<std::size_t>(length) >= sizeof last.path;
  return !last.too_long;
}

bool holds_last_picture(const Location& last) {
  if (last.too_long) return false;
  Fd f;
  f.fd = ::open(last.path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  VirtualHeader h;
  return f.fd >= 0 && fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) &&
         (!last.owner_only || st.st_uid == geteuid()) &&
         st.st_size < off_t{kVirtualHeaderBytes} + kVirtualMemoryBytes && read_header(f.fd, h);
}

bool keep_last_picture(const Location& where, std::string& error) {
  Location last;
  if (!last_picture_location(where, last)) return error = "the path is too long", false;
  struct stat st {};
  if (lstat(last.path, &st) == 0 && !holds_last_picture(last))
    return error = std::string(last.path) + " is there and holds no kept picture", false;
  Snapshot shot;
  if (!take_snapshot(where, shot, error)) return false;
  VirtualHeader h;
  std::memcpy(h.magic, kVirtualMagic, sizeof h.magic);
  h.var = shot.var;
  h.var.xoffset = h.var.yoffset = 0;
  h.var.xres_virtual = h.var.xres;
  h.var.yres_virtual = h.var.yres;
  h.line_length = static_cast<std::uint32_t>(shot.pixels.size() / h.var.yres);
  std::memcpy(h.red, shot.red, sizeof h.red);
  std::memcpy(h.green, shot.green, sizeof h.green);
  std::memcpy(h.blue, shot.blue, sizeof h.blue);
  std::vector<std::uint8_t> file(kVirtualHeaderBytes + shot.pixels.size());
  std::memcpy(file.data(), &h, sizeof h);
  std::memcpy(file.data() + kVirtualHeaderBytes, shot.pixels.data(), shot.pixels.size());

  // Made under a name of its own, never through a link, and only by this
  // process: one of this user's left by a process that ended half way is
  // removed first; anybody else's stays and the picture is not kept.
  const std::string part = std::string(last.path) + ".new";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  Fd out;
  out.fd = ::open(part.c_str(), flags, 0600);
  if (out.fd < 0 && errno == EEXIST && unlink(part.c_str()) == 0)
    out.fd = ::open(part.c_str(), flags, 0600);
  if (out.fd < 0) return error = failure("cannot make " + part), false;
  std::size_t done = 0;
  while (done < file.size()) {
    const ssize_t n = write(out.fd, file.data() + done, file.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? failure("cannot write " + part) : "cannot write " + part;
      unlink(part.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (rename(part.c_str(), last.path) != 0) {
    error = failure("cannot rename " + part);
    unlink(part.c_str());
    return false;
  }
  return true;
}

void forget_last_picture(const Location& where) {
  Location last;
  if (last_picture_location(where, last) && holds_last_picture(last)) unlink(last.path);
}

void to_rgb(const Snapshot& s, std::vector<std::uint8_t>& rgb) {
  const fb_var_screeninfo& v = s.var;
  const std::uint32_t bpp = v.bits_per_pixel / 8;
  const std::size_t count = std::size_t{v.xres} * v.yres;
  rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, s.pixels.data() + i * bpp, bpp);
    std::uint8_t* out = rgb.data() + i * 3;
    if (v.bits_per_pixel == 8) {
      const std::uint32_t index = pixel & 255u;
      out[0] = static_cast<std::uint8_t>(s.red[index] >> 8);
      out[1] = static_cast<std::uint8_t>(s.green[index] >> 8);
      out[2] = static_cast<std::uint8_t>(s.blue[index] >> 8);
    } else {
      out[0] = widen(pixel, v.red);
      out[1] = widen(pixel, v.green);
      out[2] = widen(pixel, v.blue);
    }
  }
}

}  // namespace fbrt::fbdev
