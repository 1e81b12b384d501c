// The browser page: noVNC's files (Debian's novnc, /usr/share/novnc) over
// HTTP, and on the same port the WebSocket that the page opens back, which
// is handed to libvncserver untouched, to speak RFB over it. Each
// connection has a thread of its own for its request, so that a slow
// browser never holds up the picture.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace fbvnc {

inline constexpr const char* kNoVncFolder = "/usr/share/novnc";

class WebServer {
 public:
  // Serves `folder` on the listening socket `listener`; connections that
  // ask for a WebSocket are written, as descriptors, into `handover`.
  WebServer(int listener, std::string folder, int handover);
  // Stops taking connections, ends those being served, and waits for its
  // threads.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The page to open: "/" sends the browser there.
  static std::string page();

 private:
  void accept_loop();
  // Answers the connection's request; true when the connection was handed
  // over (a WebSocket), false when the caller closes it.
  bool serve(int connection);
  void forget(int connection);

  int listener_;
  std::string folder_;
  int handover_;
  std::atomic<int> serving_{0};
  // Readable once the server is to end.
  int stop_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::set<int> connections_;  // being served, under mu_
  std::thread accepting_;
};

// The path of a request for a file of `folder`, or "" when the request
// names none: only letters, digits, "-", "_", "." and "/", no part that
// starts with a dot, nothing but files under the folder.
std::string file_of_request(const std::string& folder, const std::string& target);

}  // namespace fbvnc
