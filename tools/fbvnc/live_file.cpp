#include "live_file.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "picture.h"

namespace fbvnc {

namespace {

using fbrt::fbdev::VirtualHeader;
using fbrt::fbdev::VirtualLive;

bool same_file(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The file at `path` holds a whole device: a header, and all the memory it
// gives. Its identity goes to `st`.
bool holds_device(const std::string& path, fbrt::shared_folder::Guard guard, struct stat& st) {
  const int fd = fbrt::shared_folder::open(path.c_str(),
                                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, guard);
  if (fd < 0) return false;
  VirtualHeader h;
  const bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     fbrt::fbdev::read_header(fd, h) &&
                     st.st_size >= off_t{h.header_bytes} + off_t{h.memory_bytes};
  close(fd);
  return whole;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LiveFile::LiveFile(std::string path, int every_ms, fbrt::shared_folder::Guard guard)
    : path_(std::move(path)), every_ms_(every_ms), guard_(guard) {
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The thread takes no signals: the event loop does.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  thread_ = std::thread([this] {
    watch();
    ended_.store(true);
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The thread may sleep on the frame count, which only the presenting
// process changes: it is woken on the count (a futex wake needs no change)
// until it has seen that it is to end.
LiveFile::~LiveFile() {
  stopping_.store(true);
  const std::uint64_t one = 1;
  ssize_t n = write(stop_, &one, sizeof one);
  (void)n;
  while (!ended_.load()) {
    if (const VirtualLive* live = live_.load())
      syscall(SYS_futex, &live->frames, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    const timespec moment{0, 1'000'000};
    nanosleep(&moment, nullptr);
  }
  thread_.join();
  if (const VirtualLive* live = live_.load())
    munmap(const_cast<char*>(reinterpret_cast<const char*>(live)) - fbrt::fbdev::kVirtualLiveOffset,
           fbrt::fbdev::kVirtualHeaderBytes);
  for (int fd : {wake_, stop_, fd_})
    if (fd >= 0) close(fd);
}

// Waits for `fd` to be readable, for at most `ms` (for ever, with a
// negative one); false once the thread is to end.
bool LiveFile::wait_readable(int fd, int ms) const {
  pollfd p[2] = {{stop_, POLLIN, 0}, {fd, POLLIN, 0}};
  const int n = poll(p, fd >= 0 ? 2 : 1, ms);
  return !(n > 0 && (p[0].revents & POLLIN)) && !stopping_.load();
}

void LiveFile::signal() const {
  const std::uint64_t one = 1;
  ssize_t n = write(wake_, &one, sizeof one);
  (void)n;
}

void LiveFile::drain() const {
  std::uint64_t count = 0;
  ssize_t n = read(wake_, &count, sizeof count);
  (void)n;
}

void LiveFile::watch() {
  const int folder = inotify_init1(IN_CLOEXEC);
  if (folder >= 0)
    inotify_add_watch(folder, folder_of(path_).c_str(),
                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB);
  for (;;) {
    struct stat st {};
    while (!holds_device(path_, guard_, st)) {
      // Any change in the folder may be the file's; without inotify, or
      // when a fixed rate was asked for anyway, the loop looks again.
      if (folder >= 0 && every_ms_ == 0) {
        if (!wait_readable(folder, -1)) return;
        char events[4096];
        if (read(folder, events, sizeof events) < 0 && errno != EINTR && errno != EAGAIN) return;
      } else if (!wait_readable(-1, every_ms_ > 0 ? every_ms_ : 200)) {
        return;
      }
    }
    const int fd =
        fbrt::shared_folder::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, guard_);
    void* page =
        fd < 0 ? MAP_FAILED
               : mmap(nullptr, fbrt::fbdev::kVirtualHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
    if (fd >= 0) close(fd);
    if (page == MAP_FAILED) return;
    const VirtualLive& live = fbrt::fbdev::live_of(page);
    // After a file made anew under the same name, the old one's mapping
    // stays: the loop may be reading its record.
    live_.store(&live, std::memory_order_release);
    // The count is read before the loop is woken: a frame after that read
    // makes the wait below return at once, so none is missed.
    for (;;) {
      if (stopping_.load()) return;
      const std::uint32_t seen = live.frames.load(std::memory_order_acquire);
      signal();
      const timespec every{every_ms_ / 1000, (every_ms_ % 1000) * 1'000'000L};
      syscall(SYS_futex, &live.frames, FUTEX_WAIT, seen, every_ms_ > 0 ? &every : nullptr, nullptr,
              0);
      // A file made anew under the same name (a watched one, replaced) is
      // waited for again.
      if (every_ms_ > 0 && !same_file(path_, st.st_dev, st.st_ino)) break;
    }
  }
}

bool LiveFile::reopen(std::string& why) {
  if (fd_ >= 0 && same_file(path_, dev_, ino_)) return true;
  if (fd_ >= 0) close(fd_);
  fd_ = fbrt::shared_folder::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0,
                                  guard_);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return why = std::strerror(errno), false;
  if (!S_ISREG(st.st_mode)) return why = "not a regular file", false;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

bool LiveFile::header(VirtualHeader& h, std::string& why) {
  if (!reopen(why)) return false;
  if (!fbrt::fbdev::read_header(fd_, h)) return why = "it holds no virtual framebuffer", false;
  return true;
}

bool LiveFile::rows(const VirtualHeader& h, std::uint32_t top, std::uint32_t bottom,
                    std::vector<std::uint32_t>& out, std::string& why) {
  const fb_var_screeninfo& v = h.var;
  const std::optional<fbrt::fbdev::ShownSpan> span = fbrt::fbdev::shown_span(v, h.line_length);
  if (!span || span->end > h.memory_bytes || bottom > v.yres || top > bottom)
    return why = "its geometry does not fit its memory", false;
  const std::size_t row_bytes = std::size_t{v.xres} * ((v.bits_per_pixel + 7) / 8);
  const std::size_t rows = bottom - top;
  // Rows that lie end to end are read at once, else one at a time.
  const bool adjoin = h.line_length == row_bytes;
  band_.resize(row_bytes * rows);
  for (std::size_t done = 0; done < rows; done += adjoin ? rows : 1) {
    const std::size_t count = adjoin ? rows : 1;
    const off_t at = static_cast<off_t>(h.header_bytes + span->begin +
                                        std::uint64_t{top + done} * h.line_length);
    const ssize_t want = static_cast<ssize_t>(row_bytes * count);
    if (pread(fd_, band_.data() + done * row_bytes, row_bytes * count, at) != want)
      return why = "its pixels cannot be read", false;
  }
  out.resize(std::size_t{v.xres} * rows);
  const ColourMap map{h.red, h.green, h.blue};
  for (std::size_t y = 0; y < rows; ++y)
    convert_row(band_.data() + y * row_bytes, v, map, out.data() + y * v.xres);
  return true;
}

}  // namespace fbvnc
