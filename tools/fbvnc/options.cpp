/*
 * Reads the command line in two stages: a first loop takes options until "--" or the first
 * operand, and a second loop hands what is left to either the watched source or the program's
 * argument list. Values are checked as they are met, so after a usage error the Options may be
 * partly filled and should not be used. Help and version text go to standard output, usage errors
 * to standard error.
 */
#include "options.h"

#include <cstdio>
#include <cstring>

namespace fbvnc {

namespace {

constexpr const char* kUsage =
    "usage: fbvnc [--listen ADDR:PORT] [--size WxH] [--password-file FILE] [--web PORT]\n"
    "             -- PROGRAM [ARGS...]\n"
    "       fbvnc --watch [--listen ADDR:PORT] [--password-file FILE] [--web PORT] [SOURCE]\n";

void print_help() {
  std::printf("%s", kUsage);
  std::printf(
      "Runs PROGRAM, a program of the fbrt library, on a terminal and a virtual framebuffer of\n"
      "its own and serves its screen over VNC: its graphics modes as a Raspberry Pi's monitor\n"
      "would show them, its text console as the Linux console shows it, its keyboard and mouse\n"
      "from the VNC client. fbvnc ends when PROGRAM ends, with its status.\n"
      "With --watch it serves SOURCE, a framebuffer device or a virtual framebuffer file, view\n"
      "only (without SOURCE the one an fbrt program would use).\n"
      "\n"
      "  --listen ADDR:PORT   where clients connect (default 127.0.0.1:5900; port 0 picks one);\n"
      "                       any address but this machine's own needs --password-file\n"
      "  --size WxH           the screen's size in pixels (default 1280x720)\n"
      "  --password-file FILE the VNC password, the first line of a file only you may read;\n"
      "                       VNC uses its first 8 characters, and its challenge is weak:\n"
      "                       across a network, an ssh tunnel is the safe way\n"
      "  --web PORT           also serves noVNC, the browser page, on PORT at the same address\n"
      "  -h, --help           print this help and exit\n"
      "  --version            print the version and exit\n");
}

int usage_error(const std::string& why) {
  std::fprintf(stderr, "fbvnc: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// Splits at the first 'x', so "1280x720" gives "1280" and "720". parse_port serves as a plain
// number parser here, its range of 0 to 65535 being wider than the sizes accepted below. The
// outputs are written only once both numbers have passed, so a refused text leaves the previous
// size in place.
bool parse_size(const std::string& text, std::uint32_t& w, std::uint32_t& h) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  std::uint16_t a = 0, b = 0;
  if (!parse_port(text.substr(0, x), a) || !parse_port(text.substr(x + 1), b)) return false;
  // At least a cell of the console's font; at most what a VNC client and a
  // virtual framebuffer's memory take.
  if (a < 8 || b < 16 || a > 8192 || b > 8192) return false;
  w = a;
  h = b;
  return true;
}

}  // namespace

int parse_options(int argc, char** argv, Options& o) {
  std::string why;
  // The default goes in first, so that a later --listen simply replaces it; without this the
  // address would have length 0.
  parse_listen_address("127.0.0.1:5900", o.listen, why);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      // Steps past the "--" itself, so that the second loop starts at the program's name.
      ++i;
      break;
    }
    if (a == "-h" || a == "--help") return print_help(), 0;
    if (a == "--version") return std::printf("fbvnc (fbrt) %s\n", FBRT_VERSION), 0;
    if (a == "--watch") {
      o.watch = true;
      continue;
    }
    const bool takes_value =
        a == "--listen" || a == "--size" || a == "--password-file" || a == "--web";
    if (takes_value) {
      if (i + 1 >= argc) return usage_error(a + " needs a value");
      // The next argument is taken whatever it looks like: "--password-file --web" names a file
      // called "--web". When an option is repeated, the last value stands.
      const std::string v = argv[++i];
      if (a == "--listen" && !parse_listen_address(v, o.listen, why))
        return usage_error("--listen " + v + ": " + why);
      if (a == "--size" && !parse_size(v, o.width, o.height))
        return usage_error("--size takes WIDTHxHEIGHT, from 8x16 to 8192x8192");
      if (a == "--password-file") o.password_file = v;
      if (a == "--web") {
        std::uint16_t port = 0;
        if (!parse_port(v, port)) return usage_error("--web takes a port, 0 to 65535");
        o.web_port = port;
      }
      continue;
    }
    // A lone "-" counts as an operand. The first operand ends the options, so in "fbvnc prog
    // --size 8x16" the last two arguments belong to prog.
    if (a.size() > 1 && a[0] == '-') return usage_error("unknown option " + a);
    break;
  }
  for (; i < argc; ++i) {
    if (o.watch) {
      if (!o.source.empty()) return usage_error("--watch serves one SOURCE at most");
      o.source = argv[i];
    } else {
      o.program.push_back(argv[i]);
    }
  }
  if (!o.watch && o.program.empty()) return usage_error("no PROGRAM to run (after --)");
  return -1;
}

}  // namespace fbvnc
