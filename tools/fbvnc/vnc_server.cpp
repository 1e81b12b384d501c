#include "vnc_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <rfb/rfb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace fbvnc {

namespace {

VncServer* server_of(rfbClientPtr cl) { return static_cast<VncServer*>(cl->screen->screenData); }

// libvncserver's notes of every connection go nowhere; its errors go to
// standard error as fbvnc's own.
void quiet(const char*, ...) {}
void error(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("fbvnc: ", stderr);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace

VncServer::VncServer(std::uint32_t width, std::uint32_t height, const std::string& name,
                     const std::string& password, Input input)
    : width_(width),
      height_(height),
      pixels_(std::size_t{width} * height, 0),
      name_(name),
      password_(password),
      input_(std::move(input)) {
  rfbLog = quiet;
  rfbErr = error;
  screen_ =
      rfbGetScreen(nullptr, nullptr, static_cast<int>(width), static_cast<int>(height), 8, 3, 4);
  screen_->screenData = this;
  screen_->desktopName = name_.c_str();
  screen_->frameBuffer = reinterpret_cast<char*>(pixels_.data());
  // The pixels are 0x00RRGGBB words of this machine's order.
  screen_->serverFormat.redShift = 16;
  screen_->serverFormat.greenShift = 8;
  screen_->serverFormat.blueShift = 0;
  // fbvnc listens itself, on the address it was given: libvncserver would
  // listen on every IPv4 and IPv6 address.
  screen_->port = 0;
  screen_->ipv6port = 0;
  screen_->autoPort = FALSE;
  screen_->httpDir = nullptr;
  // A change goes out as soon as a client has asked for one, not 5 ms
  // later; several clients may watch at once.
  screen_->deferUpdateTime = 0;
  screen_->alwaysShared = TRUE;
  // The program draws its own pointer, if any: no cursor of the server's
  // is drawn into the picture or sent.
  screen_->cursor = nullptr;
  if (!password_.empty()) {
    passwords_[0] = password_.data();
    screen_->authPasswdData = passwords_;
    screen_->passwordCheck = rfbCheckPasswordByList;
  }
  if (input_.key) {
    screen_->kbdAddEvent = [](rfbBool down, rfbKeySym key, rfbClientPtr cl) {
      server_of(cl)->input_.key(cl, key, down != 0);
    };
  }
  if (input_.pointer) {
    screen_->ptrAddEvent = [](int buttons, int x, int y, rfbClientPtr cl) {
      server_of(cl)->input_.pointer(cl, x, y, buttons);
    };
  }
  screen_->newClientHook = [](rfbClientPtr cl) {
    VncServer* s = server_of(cl);
    if (s->input_.client) s->input_.client(cl, true);
    cl->clientGoneHook = [](rfbClientPtr gone) {
      VncServer* owner = server_of(gone);
      if (owner->input_.client) owner->input_.client(gone, false);
    };
    return RFB_CLIENT_ACCEPT;
  };
  // The picture is sent exactly as the program drew it: whatever quality
  // a client asks for, no rectangle goes out as a JPEG.
  screen_->displayHook = [](rfbClientPtr cl) { cl->tightQualityLevel = -1; };
  rfbInitServer(screen_);
}

VncServer::~VncServer() {
  close_all();
  rfbScreenCleanup(screen_);
}

void VncServer::resize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  pixels_.assign(std::size_t{width} * height, 0);
  rfbNewFramebuffer(screen_, reinterpret_cast<char*>(pixels_.data()), static_cast<int>(width),
                    static_cast<int>(height), 8, 3, 4);
  screen_->serverFormat.redShift = 16;
  screen_->serverFormat.greenShift = 8;
  screen_->serverFormat.blueShift = 0;
}

void VncServer::changed(const Rect& r) {
  rfbMarkRectAsModified(screen_, static_cast<int>(r.x), static_cast<int>(r.y),
                        static_cast<int>(r.x + r.width), static_cast<int>(r.y + r.height));
}

void VncServer::adopt(int socket) {
  const int one = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  rfbNewClient(screen_, socket);
}

void VncServer::add_sockets(std::vector<pollfd>& fds) const {
  rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(i))
    if (cl->sock >= 0) fds.push_back(pollfd{cl->sock, POLLIN, 0});
  rfbReleaseClientIterator(i);
}

void VncServer::process() { rfbProcessEvents(screen_, 0); }

void VncServer::close_all() {
  rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(i)) rfbCloseClient(cl);
  rfbReleaseClientIterator(i);
  // Gone clients are let go of by the next round of events.
  rfbProcessEvents(screen_, 0);
}

}  // namespace fbvnc
