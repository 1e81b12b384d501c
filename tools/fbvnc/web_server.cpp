#include "web_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

namespace fbvnc {

namespace {

// A browser loads the page's files a few at a time; more connections at
// once than this are closed at once.
constexpr int kMostServing = 32;
constexpr std::size_t kMostHeader = 8192;
constexpr int kWaitSeconds = 10;

struct Type {
  const char* ending;
  const char* type;
};
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".json", "application/json"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".mp3", "audio/mpeg"},
    {".oga", "audio/ogg"},
};

const char* type_of(const std::string& path) {
  for (const Type& t : kTypes)
    if (path.size() > std::strlen(t.ending) && path.ends_with(t.ending)) return t.type;
  return "application/octet-stream";
}

bool send_all(int fd, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = send(fd, data, bytes, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

void answer(int fd, const char* status, const std::string& extra = "") {
  const std::string text = std::string("HTTP/1.1 ") + status +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n" + extra + "\r\n";
  send_all(fd, text.data(), text.size());
}

// The request's header, peeked at and left in the socket: a WebSocket's
// goes to libvncserver as it came. Empty when none came in time.
std::string peek_header(int fd) {
  std::string header;
  for (int waited_ms = 0; waited_ms < kWaitSeconds * 1000;) {
    char buf[kMostHeader];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_PEEK);
    if (n <= 0) return "";
    header.assign(buf, static_cast<std::size_t>(n));
    if (header.find("\r\n\r\n") != std::string::npos) return header;
    if (header.size() >= kMostHeader) return "";
    // Part of a header: more is waited for, a little at a time, since what
    // is there already keeps the socket readable.
    const timespec tick{0, 5'000'000};
    nanosleep(&tick, nullptr);
    waited_ms += 5;
  }
  return "";
}

bool asks_websocket(std::string header) {
  std::transform(header.begin(), header.end(), header.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return header.find("\r\nupgrade: websocket") != std::string::npos;
}

}  // namespace

std::string file_of_request(const std::string& folder, const std::string& target) {
  const std::string path = target.substr(0, target.find_first_of("?#"));
  if (path.empty() || path[0] != '/' || path.size() > 256) return "";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '/') return "";
    // No part starts with a dot: neither "..", nor hidden files, and "//" is
    // no part either.
    if (c == '/' && i + 1 < path.size() && (path[i + 1] == '.' || path[i + 1] == '/')) return "";
  }
  return folder + path;
}

std::string WebServer::page() {
  return "/vnc.html?autoconnect=true&reconnect=false&path=websockify";
}

WebServer::WebServer(int listener, std::string folder, int handover)
    : listener_(listener), folder_(std::move(folder)), handover_(handover) {
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  accepting_ = std::thread([this] { accept_loop(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

WebServer::~WebServer() {
  stopping_.store(true);
  const std::uint64_t one = 1;
  ssize_t n = write(stop_, &one, sizeof one);
  (void)n;
  accepting_.join();
  // A request being read or a file being sent ends at once.
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : connections_) shutdown(fd, SHUT_RDWR);
  }
  while (serving_.load() > 0) {
    const timespec moment{0, 1'000'000};
    nanosleep(&moment, nullptr);
  }
  close(stop_);
}

void WebServer::accept_loop() {
  while (!stopping_.load()) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (serving_.fetch_add(1) >= kMostServing) {
      serving_.fetch_sub(1);
      close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      connections_.insert(fd);
    }
    // The thread's last touch of the server is the count: the end waits
    // for it to reach 0.
    std::thread([this, fd] {
      if (!serve(fd)) {
        forget(fd);
        close(fd);
      }
      serving_.fetch_sub(1);
    }).detach();
  }
}

// A connection no longer served here, before its descriptor is closed or
// handed over: the number may stand for another file soon after.
void WebServer::forget(int fd) {
  std::lock_guard<std::mutex> lock(mu_);
  connections_.erase(fd);
}

bool WebServer::serve(int fd) {
  const timeval wait{kWaitSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  const std::string header = peek_header(fd);
  if (header.empty()) return false;
  if (asks_websocket(header)) {
    // libvncserver reads the request itself, with waits of its own.
    const timeval none{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    forget(fd);
    if (write(handover_, &fd, sizeof fd) != sizeof fd) close(fd);
    return true;
  }
  // The request is read, then answered once; a file is sent whole.
  std::string taken(header.find("\r\n\r\n") + 4, '\0');
  if (recv(fd, taken.data(), taken.size(), MSG_WAITALL) != static_cast<ssize_t>(taken.size()))
    return false;
  const std::size_t method_end = header.find(' ');
  const std::size_t target_end = header.find(' ', method_end + 1);
  const std::string method = header.substr(0, method_end);
  const std::string target = method_end == std::string::npos || target_end == std::string::npos
                                 ? ""
                                 : header.substr(method_end + 1, target_end - method_end - 1);
  if (method != "GET" && method != "HEAD") {
    answer(fd, "405 Method Not Allowed", "Allow: GET, HEAD\r\n");
    return false;
  }
  if (target == "/") {
    answer(fd, "302 Found", "Location: " + page() + "\r\n");
    return false;
  }
  const std::string path = file_of_request(folder_, target);
  const int file = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (file >= 0) close(file);
    answer(fd, "404 Not Found");
    return false;
  }
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type_of(path)) +
                           "\r\nContent-Length: " + std::to_string(st.st_size) +
                           "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff"
                           "\r\nConnection: close\r\n\r\n";
  bool ok = send_all(fd, head.data(), head.size());
  char buf[65536];
  for (ssize_t n = 0; ok && method == "GET" && (n = read(file, buf, sizeof buf)) > 0;)
    ok = send_all(fd, buf, static_cast<std::size_t>(n));
  close(file);
  shutdown(fd, SHUT_WR);
  return false;
}

}  // namespace fbvnc
