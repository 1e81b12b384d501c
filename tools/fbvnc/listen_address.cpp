/*
 * Parses the text of an address, answers questions about it and opens a listening socket on it.
 * Parsing stores the address family, and the other methods go by it to choose which sockaddr
 * layout to read from the same storage, so they need an address that was parsed successfully.
 */
#include "listen_address.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fbvnc {

// Allowing digits only rules out the signs and spaces std::stoul would accept, and the length
// limit keeps it from throwing on overflow: 99999 still converts and then fails the range check.
// `port` is written only on success.
bool parse_port(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long v = std::stoul(text);
  if (v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

bool parse_listen_address(const std::string& text, ListenAddress& out, std::string& why) {
  // The last colon is the separator, as an IPv6 address has colons of its own: "[::1]:5900" splits
  // into "[::1]" and "5900".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return why = "it is not ADDR:PORT", false;
  std::string host = text.substr(0, colon);
  std::uint16_t port = 0;
  if (!parse_port(text.substr(colon + 1), port)) return why = "the port is not 0 to 65535", false;
  // A bad port leaves `out` untouched, but a bad host leaves it partly filled, so it is usable
  // only when the result is true.
  out = ListenAddress{};
  if (host == "localhost") host = "127.0.0.1";
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&out.address);
    a6->sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6->sin6_addr) != 1)
      return why = "the address is not an IPv6 address", false;
    out.length = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&out.address);
    a4->sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) != 1)
      return why = "the address is neither an IPv4 address, [IPv6] nor localhost", false;
    out.length = sizeof *a4;
  }
  out.set_port(port);
  return true;
}

bool ListenAddress::loopback() const {
  if (address.ss_family == AF_INET) {
    const auto* a4 = reinterpret_cast<const sockaddr_in*>(&address);
    return (ntohl(a4->sin_addr.s_addr) >> 24) == 127;
  }
  const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&address);
  if (IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) return true;
  return IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr) && a6->sin6_addr.s6_addr[12] == 127;
}

std::uint16_t ListenAddress::port() const {
  return ntohs(address.ss_family == AF_INET
                   ? reinterpret_cast<const sockaddr_in*>(&address)->sin_port
                   : reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
}

void ListenAddress::set_port(std::uint16_t port) {
  if (address.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
  else
    reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
}

std::string ListenAddress::host() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text,
              sizeof text);
    return text;
  }
  inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text,
            sizeof text);
  // The brackets let text() produce what parse_listen_address accepts.
  return std::string("[") + text + "]";
}

std::string ListenAddress::text() const { return host() + ":" + std::to_string(port()); }

int listen_on(ListenAddress& at) {
  const int fd = socket(at.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // An IPv6 address means that address alone, not IPv4 as well.
  if (at.address.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0 ||
      listen(fd, 16) != 0) {
    // close() may change errno, and the caller reports the reason from it.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  socklen_t length = sizeof at.address;
  // Port 0 asks the kernel for a free port; this writes the chosen one into `at`, where port() and
  // text() then show it.
  getsockname(fd, reinterpret_cast<sockaddr*>(&at.address), &length);
  return fd;
}

}  // namespace fbvnc
