// fbvnc started for a test: on a free port of 127.0.0.1 unless the test
// says otherwise, with where it listens and the framebuffer its program
// draws on read from what it says at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/pty.h"

namespace fbrt::test {

class Served {
 public:
  // Runs fbvnc with `args` (given --listen 127.0.0.1:0 first unless `args`
  // has a --listen of its own) and waits until it says where it listens.
  explicit Served(std::vector<std::string> args, std::vector<std::string> env = {});

  PtyProcess& process() { return process_; }
  // 0 when fbvnc said nowhere (it refused to start, or has not yet).
  std::uint16_t port() const { return port_; }
  std::uint16_t web_port() const { return web_port_; }
  // The program's framebuffer file, once fbvnc has named it.
  const std::string& framebuffer();
  // Waits for fbvnc to say `text` on standard error.
  bool says(const std::string& text);
  // Waits for fbvnc's end and returns its exit code (-1 when killed).
  int end();

 private:
  PtyProcess process_;
  std::uint16_t port_ = 0, web_port_ = 0;
  std::string framebuffer_;
};

// The pid of the program fbvnc `fbvnc` started, or -1.
pid_t program_of(pid_t fbvnc);
// Whether that program is blocked in a read of its terminal.
bool program_reading(pid_t fbvnc);

}  // namespace fbrt::test

namespace fbrt::test {

// The program `name` as found on PATH, or "" when it is not there.
std::string on_path(const std::string& name);
// Runs a program to its end and returns what it wrote on its terminal.
std::string output_of(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// What follows "--" for tubeclock with its time of day held at one moment,
// so that its face stands still however long a picture takes to reach a
// client: libfaketime loaded through env(1), which starts it in its own
// place (fbvnc's pid for its program stays the clock's), and only into
// the clock, since fbvnc's own timing needs the time to run. The window's
// name is "fbvnc: env". Empty when libfaketime is not installed.
std::vector<std::string> still_clock();
// fbshot's picture of the framebuffer file `fb`; empty when it failed.
Image fbshot(const std::string& fb);
// Takes fbshot's picture of `fb` and `shown()` (what a client shows) until
// both are of the same face, a picture that is not black at its centre,
// within a bound; the last two go to `face` and `got`.
::testing::AssertionResult shows_face(const std::string& fb, const std::function<Image()>& shown,
                                      Image& face, Image& got);
// With FBRT_VNC_SHOTS set, writes `image` there as NAME.png, for people to
// look at.
void keep_picture(const std::string& name, const Image& image);

}  // namespace fbrt::test
