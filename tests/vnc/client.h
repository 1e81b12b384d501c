// A VNC client for the tests, through libvncclient: it keeps the picture
// the server sends (lossless encodings only), sends keys and the pointer,
// and tells when the server has closed the connection. Its own thread reads
// the server's messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "support/golden.h"

struct _rfbClient;

namespace fbrt::test {

class VncClient {
 public:
  // Connects to 127.0.0.1:port, giving `password` when the server asks for
  // one. connected() says whether it got through.
  explicit VncClient(std::uint16_t port, const std::string& password = "");
  ~VncClient();
  VncClient(const VncClient&) = delete;
  VncClient& operator=(const VncClient&) = delete;

  bool connected() const { return connected_; }
  // The server closed the connection (or it failed).
  bool closed() const { return closed_; }
  std::string name() const;

  // The picture as received so far.
  Image picture() const;

  void key(std::uint32_t keysym, bool down);
  // Presses and releases each of `keysyms` in turn (modifiers first).
  void press(std::initializer_list<std::uint32_t> keysyms);
  void pointer(int x, int y, int buttons);

 private:
  void run();

  _rfbClient* client_ = nullptr;
  mutable std::mutex lock_;
  std::atomic<bool> connected_{false}, closed_{false}, stop_{false};
  std::string password_;
  std::thread reader_;
};

}  // namespace fbrt::test
