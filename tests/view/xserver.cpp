/*
 * Runs an Xvfb child process for the life of an XServer and reads back what its fbview window
 * shows. The constructor finds the binary, forks it and learns the display number through a pipe
 * before it connects; when a step fails, display_ stays null and look() answers false. look()
 * searches the root window's children and copies the matching one into packed RGB. The destructor
 * closes the connection before it ends the server.
 */
#include "view/xserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace fbrt::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string xvfb_path() {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  // The end is capped at the string's length, so the last entry also ends the loop: for "/a:/b",
  // at goes 0, 3, 6 and stops past length 5.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/Xvfb";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// A window that goes while it is looked at is no failure.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Shifts the masked bits down by the mask's trailing zeros: pixel 0x123456 with mask 0xFF00 gives
// 0x34. The mask must not be zero, and one narrower than eight bits gives a value that is not
// scaled up to 255.
std::uint8_t component(unsigned long pixel, unsigned long mask) {
  return static_cast<std::uint8_t>((pixel & mask) >> __builtin_ctzl(mask));
}

}  // namespace

bool XServer::installed() { return !xvfb_path().empty(); }

XServer::XServer(const std::string& screen) {
  const std::string xvfb = xvfb_path();
  if (xvfb.empty()) return;
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    // -displayfd: the server picks a free display number and writes it
    // there once it accepts connections.
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's write end closed, a server that dies early gives end of file, and the wait
  // below stops at once instead of after 20 seconds.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    return;
  }
  std::string number;
  for (const auto until = Clock::now() + std::chrono::seconds(20);
       number.find('\n') == std::string::npos && Clock::now() < until;) {
    pollfd p{ready[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    const ssize_t n = read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<std::size_t>(n));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) return;
  name_ = std::string(":").append(number, 0, number.find('\n'));
  // Xlib's default handler ends the process on an error. This one holds for the whole process, not
  // just this connection.
  XSetErrorHandler(ignore_x_errors);
  display_ = XOpenDisplay(name_.c_str());
}

XServer::~XServer() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool XServer::look(Shown& shown) {
  Display* d = static_cast<Display*>(display_);
  if (!d) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (!XFetchName(d, children[i], &name) || !name) continue;
    const std::string title = name;
    XFree(name);
    XWindowAttributes a{};
    // rfind from position 0 matches only a prefix. An unmapped window is passed over because
    // XGetImage needs a viewable one.
    if (title.rfind("fbview", 0) != 0 || !XGetWindowAttributes(d, children[i], &a) ||
        a.map_state != IsViewable)
      continue;
    XImage* x = XGetImage(d, children[i], 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!x) continue;
    shown.title = title;
    shown.image.width = static_cast<std::uint32_t>(a.width);
    shown.image.height = static_cast<std::uint32_t>(a.height);
    shown.image.rgb.resize(std::size_t{shown.image.width} * shown.image.height * 3);
    std::uint8_t* out = shown.image.rgb.data();
    for (int y = 0; y < a.height; ++y)
      for (int px = 0; px < a.width; ++px, out += 3) {
        const unsigned long v = XGetPixel(x, px, y);
        out[0] = component(v, x->red_mask);
        out[1] = component(v, x->green_mask);
        out[2] = component(v, x->blue_mask);
      }
    XDestroyImage(x);
    found = true;
  }
  if (children) XFree(children);
  return found;
}

}  // namespace fbrt::test
