#include "platform/framebuffer_virtual_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/eintr.h"
#include "platform/framebuffer.h"
#include "platform/notes.h"
#include "platform/signal_line.h"
#include "platform/signals.h"

namespace fbrt::fbdev {

namespace {

// The file of the latest complete device opened or mapped, and how much of
// it the screens on it need, for the fatal-signal report of a file cut under
// them and for the device's notes. The file is found again by its name,
// since the descriptors that mapped it may be closed by then (a mode switch
// replaces them). `known` is clear while the record changes, so that a
// presenter faulting meanwhile reports nothing rather than half a record.
struct DeviceFile {
  char path[sizeof Location::path] = {};
  dev_t dev = 0;
  ino_t ino = 0;
  off_t needs = 0;
};
DeviceFile device_file;
std::atomic<bool> device_file_known{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A note of the device's, once a process for each kind: the requests are
// made again and again (every mode switch, page flip and palette load), and
// one line says it.
volatile sig_atomic_t said_limit = 0;
volatile sig_atomic_t said_growth = 0;

void note_once(volatile sig_atomic_t& said, const SignalLine& text) {
  if (said) return;
  said = 1;
  notes::say(text);
}

// "the virtual framebuffer FILE ", as far as it is known.
SignalLine about_file() {
  SignalLine line;
  line.add("the virtual framebuffer ");
  if (device_file_known.load()) line.add(device_file.path).add(" ");
  return line;
}

}  // namespace

// The kernel checks every write against the limit, also one inside a file
// already larger: a write that would pass it is cut short without a word,
// or, starting past it, refused with SIGXFSZ, whose default action ends the
// process. So the device refuses before it writes anything, as it refuses a
// file it cannot reserve.
bool within_file_size_limit(off_t end) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= static_cast<rlim_t>(end))
    return true;
  SignalLine line = about_file();
  if (end <= static_cast<off_t>(sizeof(VirtualHeader))) {
    line.add("refuses every change (geometry, page, colours, blanking): this process may write ")
        .add("no more than ")
        .add_decimal(limit.rlim_cur)
        .add(" bytes of a file (ulimit -f), fewer than the ")
        .add_decimal(sizeof(VirtualHeader))
        .add(" of its header");
    note_once(said_limit, line);
  } else {
    line.add("cannot grow to ")
        .add_decimal(static_cast<std::uint64_t>(end))
        .add(" bytes for a larger mode: this process may write no more than ")
        .add_decimal(limit.rlim_cur)
        .add(" bytes of a file (ulimit -f)");
    note_once(said_growth, line);
  }
  errno = EFBIG;
  return false;
}

bool write_header(int fd, const VirtualHeader& h) {
  static_assert(sizeof h <= kVirtualLiveOffset);
  if (!within_file_size_limit(sizeof h)) return false;
  const signals::FileSizeSignalIgnored held;
  const ssize_t n = again_on_eintr([&] { return pwrite(fd, &h, sizeof h, 0); });
  if (n == static_cast<ssize_t>(sizeof h)) return true;
  if (n >= 0) errno = EIO;
  return false;
}

int reserve(int fd, off_t bytes) {
  if (!within_file_size_limit(bytes)) return EFBIG;
  const signals::FileSizeSignalIgnored held;
  return posix_fallocate(fd, 0, bytes);
}

int grow(int fd, VirtualHeader& h, std::uint64_t bytes) {
  if (bytes <= h.memory_bytes) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (st.st_size < file_bytes(h)) return kCutShort;
  const off_t end = static_cast<off_t>(h.header_bytes) + static_cast<off_t>(bytes);
  const int err = reserve(fd, end);
  if (err != 0 && err != EFBIG) {
    SignalLine line = about_file();
    line.add("cannot grow to ").add_decimal(static_cast<std::uint64_t>(end));
    if (err == ENOSPC)
      line.add(" bytes for a larger mode: its filesystem is full");
    else
      line.add(" bytes for a larger mode (error ").add_decimal(static_cast<unsigned>(err)).add(")");
    note_once(said_growth, line);
  }
  if (err != 0) return err;
  h.memory_bytes = static_cast<std::uint32_t>(bytes);
  return 0;
}

void note_device_file(const char* path, const struct stat& st, off_t needs) {
  device_file_known.store(false);
  if (path) std::memcpy(device_file.path, path, sizeof device_file.path);
  device_file.dev = st.st_dev;
  device_file.ino = st.st_ino;
  device_file.needs = needs;
  device_file_known.store(true);
}

void note_device_mapped(const struct stat& st, off_t needs) {
  if (device_file_known.load() && device_file.dev == st.st_dev && device_file.ino == st.st_ino)
    note_device_file(nullptr, st, needs);
}

void forget_device_file() { device_file_known.store(false); }

void report_cut_virtual() {
  if (!device_file_known.load()) return;
  struct stat st {};
  if (stat(device_file.path, &st) != 0 || st.st_dev != device_file.dev ||
      st.st_ino != device_file.ino || st.st_size >= device_file.needs)
    return;
  notes::say(SignalLine()
                 .add("the virtual framebuffer ")
                 .add(device_file.path)
                 .add(" was cut to ")
                 .add_decimal(static_cast<std::uint64_t>(st.st_size))
                 .add(" bytes while it was drawn on (the screen needs ")
                 .add_decimal(static_cast<std::uint64_t>(device_file.needs))
                 .add(")"));
}

}  // namespace fbrt::fbdev
