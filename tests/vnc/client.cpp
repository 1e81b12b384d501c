#include "vnc/client.h"

#include <rfb/rfbclient.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fbrt::test {

namespace {

void quiet(const char*, ...) {}

}  // namespace

VncClient::VncClient(std::uint16_t port, const std::string& password) : password_(password) {
  // A server that closes the connection makes a write fail, not end the
  // test.
  signal(SIGPIPE, SIG_IGN);
  rfbClientLog = quiet;
  rfbClientErr = quiet;
  client_ = rfbGetClient(8, 3, 4);
  rfbClientSetClientData(client_, nullptr, this);
  free(client_->serverHost);
  client_->serverHost = strdup("127.0.0.1");
  client_->serverPort = port;
  // Lossless only: the tests compare pixels.
  client_->appData.encodingsString = strdup("zrle zlib hextile raw");
  client_->appData.enableJPEG = FALSE;
  client_->GetPassword = [](rfbClient* c) {
    auto* me = static_cast<VncClient*>(rfbClientGetClientData(c, nullptr));
    return strdup(me->password_.c_str());
  };
  // rfbInitClient frees the client when it fails, but not what it was
  // given.
  char* encodings = const_cast<char*>(client_->appData.encodingsString);
  if (!rfbInitClient(client_, nullptr, nullptr)) {
    free(encodings);
    client_ = nullptr;
    closed_ = true;
    return;
  }
  connected_ = true;
  reader_ = std::thread([this] { run(); });
}

// rfbClientCleanup leaves what the client was given and the picture its
// default allocation made.
VncClient::~VncClient() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (!client_) return;
  free(client_->frameBuffer);
  free(const_cast<char*>(client_->appData.encodingsString));
  rfbClientCleanup(client_);
}

void VncClient::run() {
  while (!stop_ && !closed_) {
    const int n = WaitForMessage(client_, 20000);
    if (n < 0) {
      closed_ = true;
      break;
    }
    if (n == 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    if (!HandleRFBServerMessage(client_)) closed_ = true;
  }
}

std::string VncClient::name() const {
  std::lock_guard<std::mutex> hold(lock_);
  return client_ && client_->desktopName ? client_->desktopName : "";
}

Image VncClient::picture() const {
  std::lock_guard<std::mutex> hold(lock_);
  Image image;
  if (!client_) return image;
  image.width = static_cast<std::uint32_t>(client_->width);
  image.height = static_cast<std::uint32_t>(client_->height);
  image.rgb.resize(std::size_t{image.width} * image.height * 3);
  // The client's pixels are 32-bit, red in the lowest byte.
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i)
    std::memcpy(&image.rgb[3 * i], client_->frameBuffer + 4 * i, 3);
  return image;
}

void VncClient::key(std::uint32_t keysym, bool down) {
  std::lock_guard<std::mutex> hold(lock_);
  if (client_) SendKeyEvent(client_, keysym, down ? TRUE : FALSE);
}

void VncClient::press(std::initializer_list<std::uint32_t> keysyms) {
  for (const std::uint32_t k : keysyms) key(k, true);
  for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k) key(*k, false);
}

void VncClient::pointer(int x, int y, int buttons) {
  std::lock_guard<std::mutex> hold(lock_);
  if (client_) SendPointerEvent(client_, x, y, buttons);
}

}  // namespace fbrt::test
