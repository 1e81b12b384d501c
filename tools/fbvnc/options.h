// fbvnc's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "listen_address.h"

namespace fbvnc {

struct Options {
  ListenAddress listen;
  std::uint32_t width = 1280, height = 720;
  std::string password_file;
  std::optional<std::uint16_t> web_port;
  // --watch: a source to serve view-only, "" for the default one.
  bool watch = false;
  std::string source;
  std::vector<std::string> program;
};

// Returns -1 to go on, else the status to exit with (0 after --help and
// --version, 2 after a usage error, which is said on standard error).
int parse_options(int argc, char** argv, Options& o);

}  // namespace fbvnc
