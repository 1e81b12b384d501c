// What both ways of running share: where the clients come from and what
// they must know.
#pragma once

#include <string>

#include "options.h"

namespace fbvnc {

struct Serving {
  int listener = -1;     // RFB's listening socket
  int handover = -1;     // the web server's WebSockets, or -1 without --web
  std::string password;  // empty: no authentication
};

// Runs the program of `o` and serves it until it ends; returns its status.
int serve_program(const Options& o, const Serving& s);
// Serves the source of `o` view-only until a signal ends fbvnc.
int serve_watched(const Options& o, const Serving& s);

}  // namespace fbvnc
