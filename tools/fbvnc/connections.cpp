/*
 * Supplies the sockets to poll, then adopts at most one new connection from each ready source
 * before the server gets its turn, which it gets even when nothing new came.
 */
#include "connections.h"

#include <sys/socket.h>
#include <unistd.h>

namespace fbvnc {

void Connections::add_fds(std::vector<pollfd>& fds) const {
  fds.push_back(pollfd{listener_, POLLIN, 0});
  if (handover_ >= 0) fds.push_back(pollfd{handover_, POLLIN, 0});
  server_.add_sockets(fds);
}

void Connections::handle(const std::vector<pollfd>& fds) {
  for (const pollfd& p : fds) {
    if (!(p.revents & POLLIN)) continue;
    if (p.fd == listener_) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) server_.adopt(fd);
    } else if (p.fd == handover_) {
      int fd = -1;
      // The pipe carries only the descriptor's number, so it is valid here only if the sender
      // shares this process's descriptor table.
      if (read(handover_, &fd, sizeof fd) == sizeof fd && fd >= 0) server_.adopt(fd);
    }
  }
  server_.process();
}

}  // namespace fbvnc
