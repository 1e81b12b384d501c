// fbvnc --watch: a framebuffer that something else draws on, served view
// only, as fbview reads it. A virtual framebuffer file's frames wake the
// loop through its live record, and it is compared whole a few times a
// second besides, for programs that draw into it directly; a device has no
// such record and is compared at that rate alone. The last picture a
// program left beside a virtual framebuffer file is shown until a program
// sets a graphics mode there again.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "connections.h"
#include "live_file.h"
#include "picture.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/shared_folder.h"
#include "serving.h"
#include "vnc_server.h"

namespace fbvnc {

namespace {

constexpr int kCompareMs = 200;

class Watch {
 public:
  Watch(const Options& o, const Serving& s, const fbrt::fbdev::Location& where)
      : where_(where),
        server_(o.width, o.height, std::string("fbvnc: ") + where.path, s.password, Input{}),
        connections_(server_, s.listener, s.handover) {}

  int run() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    const int signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    struct stat st {};
    const bool device = stat(where_.path, &st) == 0 && S_ISCHR(st.st_mode);
    keeps_last_ = !device && fbrt::fbdev::last_picture_location(where_, last_);
    int wake = -1;
    std::unique_ptr<LiveFile> file;
    if (device) {
      wake = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
      const itimerspec every{{0, kCompareMs * 1'000'000L}, {0, 1}};
      timerfd_settime(wake, 0, &every, nullptr);
    } else {
      file = std::make_unique<LiveFile>(where_.path, kCompareMs, fbrt::fbdev::guard_of(where_));
      wake = file->wake_fd();
    }
    for (;;) {
      std::vector<pollfd> fds{{signals, POLLIN, 0}, {wake, POLLIN, 0}};
      connections_.add_fds(fds);
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) break;
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        ssize_t n = read(wake, &count, sizeof count);
        (void)n;
        if (file)
          show_file(*file);
        else
          show_snapshot(where_);
      }
      connections_.handle(fds);
    }
    server_.close_all();
    return 0;
  }

 private:
  void say(const std::string& state) {
    if (state == state_) return;
    state_ = state;
    if (!state.empty()) std::fprintf(stderr, "fbvnc: %s: %s\n", where_.path, state.c_str());
  }

  void fit(std::uint32_t width, std::uint32_t height) {
    if (width != server_.width() || height != server_.height()) server_.resize(width, height);
  }

  void lay(std::uint32_t top, std::uint32_t bottom) {
    for (const Rect& r : lay_over(server_.pixels(), rows_.data(), server_.width(), top, bottom))
      server_.changed(r);
  }

  bool show_snapshot(const fbrt::fbdev::Location& from) {
    std::string why;
    if (!fbrt::fbdev::take_snapshot(from, shot_, why)) return say(why), false;
    say("");
    const fb_var_screeninfo& v = shot_.var;
    fit(v.xres, v.yres);
    rows_.resize(std::size_t{v.xres} * v.yres);
    const ColourMap map{shot_.red, shot_.green, shot_.blue};
    const std::size_t row = std::size_t{v.xres} * (v.bits_per_pixel / 8);
    for (std::uint32_t y = 0; y < v.yres; ++y)
      convert_row(shot_.pixels.data() + y * row, v, map, rows_.data() + std::size_t{y} * v.xres);
    lay(0, v.yres);
    return true;
  }

  void show_file(LiveFile& file) {
    if (keeps_last_ && fbrt::fbdev::holds_last_picture(last_) && show_snapshot(last_)) return;
    const fbrt::fbdev::VirtualLive* live = file.live();
    fbrt::fbdev::VirtualHeader h;
    std::string why;
    if (!live || !file.header(h, why)) return say(why.empty() ? "waiting for it" : why);
    say("");
    // One frame since the last look: its rows. Otherwise (frames missed,
    // or none, as with a program drawing into the file itself) all of them.
    const fbrt::fbdev::FrameRows since = fbrt::fbdev::rows_since(*live, seen_);
    seen_ = since.frames;
    std::uint32_t top = since.top, bottom = since.bottom;
    fit(h.var.xres, h.var.yres);
    if (!since.one_frame || bottom > h.var.yres || top > bottom) {
      top = 0;
      bottom = h.var.yres;
    }
    if (!file.rows(h, top, bottom, rows_, why)) return say(why);
    lay(top, bottom);
  }

  fbrt::fbdev::Location where_, last_;
  bool keeps_last_ = false;
  VncServer server_;
  Connections connections_;
  fbrt::fbdev::Snapshot shot_;
  std::vector<std::uint32_t> rows_;
  std::uint32_t seen_ = 0;
  std::string state_;
};

}  // namespace

int serve_watched(const Options& o, const Serving& s) {
  fbrt::fbdev::Location where;
  if (o.source.empty()) {
    where = fbrt::fbdev::locate();
  } else {
    const int length = std::snprintf(where.path, sizeof where.path, "%s", o.source.c_str());
    where.too_long = length < 0 || static_cast<std::size_t>(length) >= sizeof where.path;
  }
  if (where.too_long)
    return std::fprintf(stderr, "fbvnc: %s: the path is too long\n", o.source.c_str()), 1;
  // A source not there yet is waited for; a link or another user's file in
  // a folder that other users may write into is refused at once.
  struct stat st {};
  const fbrt::shared_folder::Guard guard = fbrt::fbdev::guard_of(where);
  const bool found = fbrt::shared_folder::look(where.path, guard, st) == 0;
  const int err = !found ? errno : S_ISLNK(st.st_mode) ? fbrt::shared_folder::kLink : 0;
  if (err != 0 && err != ENOENT) {
    char why[320];
    if (!fbrt::shared_folder::say_refused(where.path, err, guard, why, sizeof why))
      std::snprintf(why, sizeof why, "cannot be read (%s)", std::strerror(err));
    return std::fprintf(stderr, "fbvnc: %s %s\n", where.path, why), 1;
  }
  Watch w(o, s, where);
  return w.run();
}

}  // namespace fbvnc
