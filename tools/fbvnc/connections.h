// The connections fbvnc serves: RFB clients that connect to its listening
// socket, and the browser page's WebSockets, which the web server hands
// over through a pipe. Both are given to libvncserver, which speaks RFB.
#pragma once

#include <poll.h>

#include <vector>

#include "vnc_server.h"

namespace fbvnc {

class Connections {
 public:
  // `handover` is the reading end of the web server's pipe, or -1.
  Connections(VncServer& server, int listener, int handover)
      : server_(server), listener_(listener), handover_(handover) {}

  // What to poll: the listening socket, the pipe and every client's socket.
  void add_fds(std::vector<pollfd>& fds) const;
  // Takes the new connections among `fds` and lets libvncserver read what
  // came and send what was asked for.
  void handle(const std::vector<pollfd>& fds);

 private:
  VncServer& server_;
  int listener_;
  int handover_;
};

}  // namespace fbvnc
