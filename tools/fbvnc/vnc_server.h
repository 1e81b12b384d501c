// The RFB side, through libvncserver, driven from fbvnc's own event loop
// rather than libvncserver's threads: fbvnc accepts the connections (on the
// address it was told, and the browser page's WebSockets) and hands them
// over, and libvncserver speaks the protocol on them, sending each client
// the rectangles marked since its last update as soon as it asks.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console_screen.h"

struct _rfbScreenInfo;

namespace fbvnc {

struct Input {
  // A key pressed or released: the X keysym, and the client's own keyboard
  // state to apply it to (one per client, so that two clients' modifiers
  // do not mix).
  std::function<void(void* client, std::uint32_t keysym, bool down)> key;
  // The pointer at (x, y) with RFB's button mask.
  std::function<void(void* client, int x, int y, int buttons)> pointer;
  // A client came (true) or went (false).
  std::function<void(void* client, bool came)> client;
};

class VncServer {
 public:
  // A picture of `width` x `height`, black, named `name` for the clients.
  // Without `password` no authentication is asked; with one, VNC's. Input
  // with no functions makes the server view-only.
  VncServer(std::uint32_t width, std::uint32_t height, const std::string& name,
            const std::string& password, Input input);
  ~VncServer();
  VncServer(const VncServer&) = delete;
  VncServer& operator=(const VncServer&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // 0x00RRGGBB, rows of width().
  std::uint32_t* pixels() { return pixels_.data(); }
  // A new size: the picture is black again, and the clients are told.
  void resize(std::uint32_t width, std::uint32_t height);
  void changed(const Rect& r);
  void changed_all() { changed(Rect{0, 0, width_, height_}); }

  // A connected socket, to be spoken RFB on (plain, or a WebSocket whose
  // request is still unread).
  void adopt(int socket);
  // The clients' sockets, to be polled for input.
  void add_sockets(std::vector<pollfd>& fds) const;
  // Reads what the clients sent and sends the updates they asked for.
  void process();
  // Closes every connection.
  void close_all();

 private:
  _rfbScreenInfo* screen_ = nullptr;
  std::uint32_t width_, height_;
  std::vector<std::uint32_t> pixels_;
  std::string name_;
  // libvncserver checks a response against each password of a list.
  std::string password_;
  char* passwords_[2] = {nullptr, nullptr};
  Input input_;
};

}  // namespace fbvnc
