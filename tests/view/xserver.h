// A virtual X server for the tests (Xvfb, on a display number of its own),
// and what it shows in fbview's window. Xlib's names (None, Status, Bool)
// stay in the implementation, away from GoogleTest's.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/golden.h"

namespace fbrt::test {

// The top-level window whose title starts with "fbview", as the server
// holds it: its title and its pixels.
struct Shown {
  std::string title;
  Image image;
};

class XServer {
 public:
  // Starts Xvfb when it is installed, with one screen of `screen`
  // (WIDTHxHEIGHTxDEPTH), and waits, with a bound, until it accepts
  // connections.
  explicit XServer(const std::string& screen = "1600x1200x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Xvfb is installed.
  static bool installed();
  bool connected() const { return display_ != nullptr; }
  // The display's name for DISPLAY, ":N".
  const std::string& name() const { return name_; }

  // Reads the fbview window's title and pixels; false while there is none.
  bool look(Shown& shown);

 private:
  pid_t pid_ = -1;
  std::string name_;
  void* display_ = nullptr;
};

}  // namespace fbrt::test
