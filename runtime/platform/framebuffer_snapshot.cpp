#include "platform/framebuffer_snapshot.h"

#include <fcntl.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "platform/checked_size.h"
#include "platform/eintr.h"
#include "platform/framebuffer_virtual.h"
#include "platform/notes.h"
#include "platform/pixel_format.h"
#include "platform/shared_folder.h"
#include "platform/signals.h"

namespace fbrt::fbdev {

namespace {

// Closes the descriptor on every return path of take_snapshot. It must not be copied, or the same
// descriptor would be closed twice.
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

// Why `where` could not be opened: what the rule of shared folders found
// there, else what open(2) said.
std::string open_failure(const Location& where, const std::string& what) {
  const int err = errno;
  char why[256];
  if (shared_folder::say_refused(where.path, err, guard_of(where), why, sizeof why)) return why;
  return what + ": " + std::strerror(err);
}

// Multiplying by 257 spreads 8 bits over the 16-bit range: 0 stays 0, 128 becomes 32896 and 255
// becomes 65535.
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
  // A file that ends at or before the first pixel holds 0 bytes; without that case the negative
  // difference would become a huge unsigned number. The smaller of this and the header's figure is
  // the limit.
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
    // The request fills the snapshot's own tables, and a failed one may have changed some entries,
    // so the ramp is then laid down again.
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
  if (v.bits_per_pixel != 8) {
    const std::pair<const char*, const fb_bitfield*> fields[] = {
        {"red", &v.red}, {"green", &v.green}, {"blue", &v.blue}};
    for (const auto& [name, f] : fields)
      if (!field_fits(*f, v.bits_per_pixel))
        return error = std::string("the ") + name + " field (offset " + std::to_string(f->offset) +
                       ", length " + std::to_string(f->length) + ") does not fit a " +
                       std::to_string(v.bits_per_pixel) + "-bit pixel",
               false;
  }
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

namespace {

// A source opened and read up to its pixels: the geometry and colours of
// the shown page, which fits the memory there is.
struct Source {
  Fd f;
  Memory memory;
  std::uint64_t begin = 0;  // where the shown page starts in the memory
};

bool open_source(const Location& where, Source& src, Snapshot& shot, std::string& error) {
  if (where.too_long) return error = "the path is too long", false;
  // Not blocking: a FIFO would otherwise hold the open until a writer came.
  src.f.fd = shared_folder::open(where.path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, guard_of(where));
  if (src.f.fd < 0) return error = open_failure(where, "cannot open"), false;
  struct stat st {};
  if (fstat(src.f.fd, &st) != 0) return error = failure("cannot open"), false;
  if (S_ISREG(st.st_mode)) {
    if (!read_virtual(src.f.fd, st, shot, src.memory, error)) return false;
  } else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == FB_MAJOR) {
    if (!read_device(src.f.fd, shot, src.memory, error)) return false;
  } else {
    return error = "neither a regular file nor a framebuffer device", false;
  }
  // Only memory a file offset can reach is read (a 32-bit host's off_t).
  const std::uint64_t reachable =
      static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - src.memory.offset);
  if (src.memory.bytes > reachable) src.memory.bytes = reachable;
  return check_geometry(shot, src.memory, src.begin, error);
}

std::size_t row_bytes(const Snapshot& shot) {
  return std::size_t{shot.var.xres} * (shot.var.bits_per_pixel / 8);
}

// Rows that lie end to end in the memory are one piece, else each row is.
bool rows_adjoin(const Snapshot& shot) {
  return shot.var.xoffset == 0 && shot.line_length == row_bytes(shot);
}

// Where row y of the shown page starts in the source. Every row lies inside
// the memory open_source checked, so the offset can neither wrap nor pass
// off_t.
off_t row_at(const Source& src, const Snapshot& shot, std::uint32_t y) {
  return src.memory.offset + static_cast<off_t>(src.begin + std::uint64_t{y} * shot.line_length);
}

bool read_exactly(int fd, std::uint8_t* to, std::size_t bytes, off_t at, std::string& error) {
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = again_on_eintr(
        [&] { return pread(fd, to + done, bytes - done, at + static_cast<off_t>(done)); });
    if (n < 0) return error = failure("cannot read the pixels"), false;
    if (n == 0) return error = "cannot read the pixels: the memory ends early", false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_exactly(int fd, const std::uint8_t* from, std::size_t bytes, off_t at,
                   std::string& error) {
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = again_on_eintr(
        [&] { return pwrite(fd, from + done, bytes - done, at + static_cast<off_t>(done)); });
    if (n <= 0) return error = n < 0 ? failure("cannot write") : "cannot write", false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// `bytes` from `in` at `from` to `out` at `to`, through a buffer of at most
// 1 MiB.
bool copy_range(int in, off_t from, int out, off_t to, std::size_t bytes, std::string& error) {
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(bytes, std::size_t{1} << 20));
  while (bytes > 0) {
    const std::size_t piece = std::min(bytes, buffer.size());
    if (!read_exactly(in, buffer.data(), piece, from, error) ||
        !write_exactly(out, buffer.data(), piece, to, error))
      return false;
    from += static_cast<off_t>(piece);
    to += static_cast<off_t>(piece);
    bytes -= piece;
  }
  return true;
}

}  // namespace

bool take_snapshot(const Location& where, Snapshot& shot, std::string& error) {
  Source src;
  if (!open_source(where, src, shot, error)) return false;
  const std::size_t row = row_bytes(shot);
  // The picture is no larger than the memory checked, but may still not fit
  // a 32-bit host's sizes.
  const CheckedSize picture = CheckedSize{row} * shot.var.yres;
  if (!picture.fits_in(SIZE_MAX))
    return error = "the picture does not fit this machine's memory", false;
  shot.pixels.resize(static_cast<std::size_t>(*picture.value()));
  if (rows_adjoin(shot))
    return read_exactly(src.f.fd, shot.pixels.data(), shot.pixels.size(), row_at(src, shot, 0),
                        error);
  for (std::uint32_t y = 0; y < shot.var.yres; ++y)
    if (!read_exactly(src.f.fd, shot.pixels.data() + y * row, row, row_at(src, shot, y), error))
      return false;
  return true;
}

bool last_picture_location(const Location& of, Location& last) {
  last = of;
  last.kind = Kind::virtual_file;
  const int length = std::snprintf(last.path, sizeof last.path, "%s.last", of.path);
  last.too_long = of.too_long || length < 0 || static_cast<std::size_t>(length) >= sizeof last.path;
  return !last.too_long;
}

namespace {

// Whether the header and size are those of a kept picture: one page at
// offset 0 in rows of exactly its width, and a file of the header and that
// page, no more. A device's file holds at least two pages of memory, so a
// device that happens to bear the name is no kept picture.
bool kept_picture(const VirtualHeader& h, off_t size) {
  const fb_var_screeninfo& v = h.var;
  const std::uint64_t row = std::uint64_t{v.xres} * (v.bits_per_pixel / 8);
  return v.xoffset == 0 && v.yoffset == 0 && v.xres_virtual == v.xres && v.yres_virtual == v.yres &&
         h.line_length == row && static_cast<std::uint64_t>(size) == h.header_bytes + row * v.yres;
}

// A kept picture's file, opened without following a link: a regular file
// (of this user in a folder other users may write into, or where the place
// is per-user) that holds a kept picture. `forgotten` also accepts one
// whose magic was cleared, as forget_last_picture leaves it and as a
// rewrite cut short may. -1 with errno set otherwise: kNoDevice for a file
// that holds no kept picture.
int open_kept(const Location& last, int flags, bool forgotten) {
  if (last.too_long) return -1;
  Fd f;
  f.fd = shared_folder::open(last.path, flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0600,
                             guard_of(last));
  struct stat st {};
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return -1;
  errno = kNoDevice;
  if (!S_ISREG(st.st_mode) || st.st_size > off_t{kVirtualHeaderBytes} + kVirtualMemoryLimit)
    return -1;
  VirtualHeader h;
  const bool made_now = (flags & O_CREAT) && st.st_size == 0;
  if (!made_now && !(read_header(f.fd, h) && kept_picture(h, st.st_size))) {
    const bool cleared =
        pread(f.fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) &&
        std::all_of(h.magic, h.magic + sizeof h.magic, [](char c) { return c == 0; });
    if (!forgotten || !cleared || h.header_bytes != kVirtualHeaderBytes ||
        h.memory_bytes > kVirtualMemoryLimit) {
      errno = kNoDevice;
      return -1;
    }
  }
  const int fd = f.fd;
  f.fd = -1;
  return fd;
}

bool clear_magic(int fd) {
  const char none[sizeof kVirtualMagic] = {};
  return pwrite(fd, none, sizeof none, 0) == static_cast<ssize_t>(sizeof none);
}

}  // namespace

bool holds_last_picture(const Location& last) {
  Fd f;
  f.fd = open_kept(last, O_RDONLY, false);
  return f.fd >= 0;
}

bool keep_last_picture(const Location& where, std::string& error) {
  // Past the file-size limit the picture is not kept, and the end says why.
  const signals::FileSizeSignalIgnored held;
  Location last;
  if (!last_picture_location(where, last)) return error = "the path is too long", false;
  Source src;
  Snapshot shot;
  if (!open_source(where, src, shot, error)) return false;
  Fd out;
  out.fd = open_kept(last, O_RDWR | O_CREAT, true);
  if (out.fd < 0) {
    const int err = errno;
    char why[256];
    if (shared_folder::say_refused(last.path, err, guard_of(last), why, sizeof why)) {
      error = std::string(last.path) + " " + why;
      // The end's line about the per-user file says it there.
      if (!last.owner_only)
        notes::say("the last picture of %s was not kept: %s", where.path, error.c_str());
      return false;
    }
    if (err == kNoDevice)
      return error = std::string(last.path) + " is there and holds no kept picture", false;
    return error = failure(std::string("cannot open ") + last.path), false;
  }
  const std::size_t row = row_bytes(shot);
  if (!(CheckedSize{row} * shot.var.yres).fits_in(kVirtualMemoryLimit))
    return error = "the page is larger than a virtual framebuffer's memory may be", false;
  VirtualHeader h;
  std::memcpy(h.magic, kVirtualMagic, sizeof h.magic);
  h.var = shot.var;
  h.var.xoffset = h.var.yoffset = 0;
  h.var.xres_virtual = h.var.xres;
  h.var.yres_virtual = h.var.yres;
  h.line_length = static_cast<std::uint32_t>(row);
  h.memory_bytes = static_cast<std::uint32_t>(row * shot.var.yres);
  std::memcpy(h.red, shot.red, sizeof h.red);
  std::memcpy(h.green, shot.green, sizeof h.green);
  std::memcpy(h.blue, shot.blue, sizeof h.blue);
  std::vector<std::uint8_t> header(kVirtualHeaderBytes);
  std::memcpy(header.data(), &h, sizeof h);
  // Rewritten in place, which reuses the file's pages, with the magic
  // cleared meanwhile: a reader takes it for no picture until the header,
  // written last, says there is a whole one.
  const off_t first = static_cast<off_t>(kVirtualHeaderBytes);
  bool written = clear_magic(out.fd) &&
                 ftruncate(out.fd, first + static_cast<off_t>(row * shot.var.yres)) == 0;
  if (!written) error = failure(std::string("cannot write ") + last.path);
  if (written && rows_adjoin(shot)) {
    written = copy_range(src.f.fd, row_at(src, shot, 0), out.fd, first, row * shot.var.yres, error);
  } else {
    for (std::uint32_t y = 0; written && y < shot.var.yres; ++y)
      written = copy_range(src.f.fd, row_at(src, shot, y), out.fd,
                           first + static_cast<off_t>(y * row), row, error);
  }
  return written && write_exactly(out.fd, header.data(), header.size(), 0, error);
}

void forget_last_picture(const Location& where) {
  Location last;
  if (!last_picture_location(where, last)) return;
  // Past the file-size limit the picture is left as it is, rather than the
  // process ended by SIGXFSZ.
  const signals::FileSizeSignalIgnored held;
  Fd f;
  f.fd = open_kept(last, O_RDWR, false);
  if (f.fd >= 0) clear_magic(f.fd);
}

void to_rgb(const Snapshot& s, std::vector<std::uint8_t>& rgb) {
  const fb_var_screeninfo& v = s.var;
  const std::uint32_t bpp = v.bits_per_pixel / 8;
  const std::size_t count = std::size_t{v.xres} * v.yres;
  // The pixels were read, but three bytes each may still not fit a 32-bit
  // host's sizes.
  const CheckedSize bytes = CheckedSize{v.xres} * v.yres * 3;
  if (!bytes.fits_in(SIZE_MAX)) throw std::bad_alloc();
  rgb.resize(static_cast<std::size_t>(*bytes.value()));
  const fb_bitfield red = fitted_field(v.red, v.bits_per_pixel),
                    green = fitted_field(v.green, v.bits_per_pixel),
                    blue = fitted_field(v.blue, v.bits_per_pixel);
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
      out[0] = widen_field(pixel, red);
      out[1] = widen_field(pixel, green);
      out[2] = widen_field(pixel, blue);
    }
  }
}

}  // namespace fbrt::fbdev
