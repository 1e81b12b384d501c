// fbvnc's program: its terminal shown as a console until it sets a graphics
// mode, its pictures while it shows one, its keys and mouse from the
// clients, and its end the end of every connection.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>

#include "connections.h"
#include "console_screen.h"
#include "keys.h"
#include "live_file.h"
#include "mouse_packets.h"
#include "picture.h"
#include "program.h"
#include "serving.h"
#include "vnc_server.h"

namespace fbvnc {

namespace {

using Clock = std::chrono::steady_clock;

// After a hang-up the program is given this long to end before it is
// killed.
constexpr auto kGrace = std::chrono::seconds(5);

struct Client {
  Keyboard keys;
  MousePackets mouse;
};

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The signals that end fbvnc come through a descriptor, so that the loop
// hangs the program's terminal up and ends with the program.
int ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

class Session {
 public:
  Session(const Options& o, const Serving& s)
      : console_(o.width, o.height,
                 [this](const char* b, std::size_t n) { program_.type(std::string(b, n)); }),
        server_(o.width, o.height, "fbvnc: " + base_name(o.program[0]), s.password, input()),
        connections_(server_, s.listener, s.handover) {}

  int run(const Options& o) {
    std::string why;
    int status = 1;
    const int signals = ending_signals();
    if (!program_.start(o.program, o.width, o.height, console_.columns(), console_.rows(), why,
                        status)) {
      std::fprintf(stderr, "fbvnc: %s\n", why.c_str());
      return status;
    }
    std::fprintf(stderr, "fbvnc: the program draws on %s (fbshot %s OUT.png)\n",
                 program_.framebuffer().c_str(), program_.framebuffer().c_str());
    console_.draw_all(server_.pixels());
    LiveFile file(program_.framebuffer(), 0);
    bool ended = false;
    std::optional<Clock::time_point> kill_at;
    while (!ended) {
      std::vector<pollfd> fds{{signals, POLLIN, 0},
                              {program_.ended_fd(), POLLIN, 0},
                              {file.wake_fd(), POLLIN, 0},
                              {terminal_open_ ? program_.terminal() : -1, POLLIN, 0}};
      connections_.add_fds(fds);
      int timeout = -1;
      if (kill_at)
        timeout = static_cast<int>(std::max<long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(*kill_at - Clock::now())
                   .count()));
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo info;
        while (read(signals, &info, sizeof info) == sizeof info) {
        }
        program_.hang_up();
        terminal_open_ = false;
        if (!kill_at) kill_at = Clock::now() + kGrace;
      }
      if (kill_at && Clock::now() >= *kill_at) kill(program_.pid(), SIGKILL);
      ended = fds[1].revents & POLLIN;
      if (fds[3].revents) read_terminal();
      if (fds[2].revents & POLLIN) {
        file.drain();
        show_file(file);
      }
      connections_.handle(fds);
    }
    status = program_.collect();
    // What the program wrote last is shown before the connections close.
    while (terminal_open_ && read_terminal()) {
    }
    server_.process();
    server_.close_all();
    return status;
  }

 private:
  Input input() {
    return Input{
        [this](void* c, std::uint32_t keysym, bool down) {
          program_.type(clients_[c].keys.event(keysym, down));
        },
        [this](void* c, int x, int y, int buttons) {
          MousePackets& m = clients_[c].mouse;
          m.pointer(x, y, buttons);
          program_.move_mouse(m);
        },
        [this](void* c, bool came) {
          if (!came) clients_.erase(c);
        },
    };
  }

  // Reads what the program wrote; false when nothing more is there now.
  bool read_terminal() {
    char buf[65536];
    const ssize_t n = read(program_.terminal(), buf, sizeof buf);
    if (n < 0 && errno == EAGAIN) return false;
    // EIO: the program's side of the terminal is closed, by its end.
    if (n <= 0) return terminal_open_ = false;
    console_.write(buf, static_cast<std::size_t>(n));
    if (!picture_)
      for (const Rect& r : console_.draw_changes(server_.pixels())) server_.changed(r);
    return true;
  }

  // A frame, or a change of whose the display is.
  void show_file(LiveFile& file) {
    const fbrt::fbdev::VirtualLive* live = file.live();
    if (!live) return;
    const fbrt::fbdev::FrameRows since = fbrt::fbdev::rows_since(*live, seen_);
    const bool shown = live->shown.load(std::memory_order_relaxed) == 1;
    seen_ = since.frames;
    std::uint32_t top = since.top, bottom = since.bottom;
    if (!shown) {
      if (picture_) {
        picture_ = false;
        console_.draw_all(server_.pixels());
        server_.changed_all();
      }
      return;
    }
    fbrt::fbdev::VirtualHeader h;
    std::string why;
    if (!file.header(h, why) || h.var.xres != server_.width() || h.var.yres != server_.height())
      return;
    // Only the rows the frame changed, unless frames were missed or the
    // console was shown until now.
    if (!picture_ || !since.one_frame || bottom > h.var.yres || top > bottom) {
      top = 0;
      bottom = h.var.yres;
    }
    picture_ = true;
    if (!file.rows(h, top, bottom, rows_, why)) return;
    for (const Rect& r : lay_over(server_.pixels(), rows_.data(), server_.width(), top, bottom))
      server_.changed(r);
  }

  Program program_;
  std::map<void*, Client> clients_;
  ConsoleScreen console_;
  VncServer server_;
  Connections connections_;
  bool terminal_open_ = true;
  bool picture_ = false;
  std::uint32_t seen_ = 0;
  std::vector<std::uint32_t> rows_;
};

}  // namespace

int serve_program(const Options& o, const Serving& s) {
  Session session(o, s);
  return session.run(o);
}

}  // namespace fbvnc
