// fbvnc [--listen ADDR:PORT] [--size WxH] [--password-file FILE] [--web PORT] -- PROGRAM [ARGS...]
// fbvnc --watch [SOURCE]
//
// A program's screen and keyboard from another machine, over VNC and in a
// browser. fbvnc is built from its own sources, the platform files that
// find and read a framebuffer (as fbshot and fbview are) and the library's
// 8x16 font; it links nothing else of the library, so it reserves no
// application window.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "listen_address.h"
#include "options.h"
#include "password_file.h"
#include "serving.h"
#include "web_server.h"

namespace fbvnc {

namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "fbvnc: %s\n", why.c_str());
  return 1;
}

int run(int argc, char** argv) {
  Options o;
  if (const int status = parse_options(argc, argv, o); status >= 0) return status;
  // A client that goes away mid-write is a failed write, not the end.
  signal(SIGPIPE, SIG_IGN);
  Serving s;
  std::string why;
  if (!o.password_file.empty() && !read_password_file(o.password_file, s.password, why))
    return refuse("the password file " + o.password_file + " is refused: " + why);
  if (!o.listen.loopback() && s.password.empty())
    return refuse("listening on " + o.listen.text() +
                  " lets anyone who reaches it watch and type, so it needs a password: "
                  "--password-file FILE. VNC's password is weak (8 characters, a DES "
                  "challenge); across a network an ssh tunnel is the safe way: listen on "
                  "127.0.0.1 and connect through ssh -L 5900:localhost:5900 THIS-MACHINE");
  if (o.web_port) {
    struct stat st {};
    const std::string page = std::string(kNoVncFolder) + "/vnc.html";
    if (stat(page.c_str(), &st) != 0)
      return refuse("--web serves noVNC, which is not installed: " + page +
                    " is missing (Debian's package novnc)");
  }
  s.listener = listen_on(o.listen);
  if (s.listener < 0)
    return refuse("cannot listen on " + o.listen.text() + ": " + std::strerror(errno));
  std::fprintf(stderr, "fbvnc: VNC on %s (vncviewer %s::%u)\n", o.listen.text().c_str(),
               o.listen.host().c_str(), o.listen.port());
  std::unique_ptr<WebServer> web;
  if (o.web_port) {
    ListenAddress at = o.listen;
    at.set_port(*o.web_port);
    const int listener = listen_on(at);
    if (listener < 0) return refuse("cannot listen on " + at.text() + ": " + std::strerror(errno));
    int handover[2];
    if (pipe2(handover, O_CLOEXEC) != 0) return refuse(std::strerror(errno));
    s.handover = handover[0];
    web = std::make_unique<WebServer>(listener, kNoVncFolder, handover[1]);
    std::fprintf(stderr, "fbvnc: the browser page on http://%s%s\n", at.text().c_str(),
                 WebServer::page().c_str());
  }
  return o.watch ? serve_watched(o, s) : serve_program(o, s);
}

}  // namespace

}  // namespace fbvnc

int main(int argc, char** argv) {
  try {
    return fbvnc::run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fbvnc: out of memory\n");
    return 1;
  }
}
