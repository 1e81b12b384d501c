// Where fbvnc listens: ADDR:PORT, an IPv4 address, a bracketed IPv6 address
// or "localhost", and a port (0: one the kernel picks, which fbvnc prints).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace fbvnc {

struct ListenAddress {
  sockaddr_storage address{};
  socklen_t length = 0;

  // This machine only: 127.0.0.0/8 or ::1 (also as an IPv4-mapped address).
  bool loopback() const;
  std::uint16_t port() const;
  void set_port(std::uint16_t port);
  // "127.0.0.1:5900", "[::1]:5900".
  std::string text() const;
  // The address alone, as a URL or vncviewer takes it: "127.0.0.1", "[::1]".
  std::string host() const;
};

// Parses ADDR:PORT; false with the reason in `why`.
bool parse_listen_address(const std::string& text, ListenAddress& out, std::string& why);
// Parses a port number alone (0 to 65535).
bool parse_port(const std::string& text, std::uint16_t& port);

// A listening TCP socket (non-blocking, close-on-exec) bound to `at`, or -1
// with errno set. With port 0 the kernel picks one, and `at` gets it.
int listen_on(ListenAddress& at);

}  // namespace fbvnc
