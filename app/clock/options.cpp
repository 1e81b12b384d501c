/*
 * Scans the command line once in progopt, which either answers with text and a result of 0 or 2,
 * or returns -1 after storing the pacing choice that progrm later reads through Paced().
 */
#include "options.h"

#include <fbrt/intrinsics.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = "usage: tubeclock [--paced]\n";

// Set by progopt and never cleared, so Paced() gives a meaningful answer only after the scan.
bool paced = false;

void print_help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Shows the local time full-screen on the Linux text console, in six display tubes:\n"
      "first a menu of five screen sizes (type 0 to 4 and Enter), then the clock until a\n"
      "key is pressed. Without a framebuffer device it draws into a virtual framebuffer\n"
      "file, which fbview shows live and fbshot writes as a PNG.\n"
      "\n"
      "  --paced        wait for the display's vertical retrace between redraws of the\n"
      "                 time, instead of redrawing it as fast as the processor allows\n"
      "  -h, --help     print this help and exit\n"
      "  --version      print the version and exit\n",
      stdout);
}

}  // namespace

bool tubeclock::Paced() { return paced; }

// Before the library starts: nothing is switched yet, so --help and a
// mistyped option leave the terminal as they found it.
extern "C" fbrt_i32 progopt(fbrt_i32 argc, char** argv) {
  // The first deciding word wins: "--help --bogus" prints the help and returns 0, "--bogus --help"
  // returns 2.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      print_help();
      return 0;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::printf("tubeclock (fbrt) %s\n", FBRT_VERSION);
      return 0;
    }
    if (std::strcmp(a, "--paced") == 0) {
      paced = true;
    } else if (a[0] == '-' && a[1] != 0) {
      // A lone "-" does not get here, as its a[1] is the terminating zero; it is passed over like
      // a plain word.
      std::fprintf(stderr, "tubeclock: unknown option %s\n%s", a, kUsage);
      return 2;
    }
  }
  return -1;
}
