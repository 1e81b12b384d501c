// fbshot [--last] [SOURCE] OUT.png: writes what a framebuffer shows (the
// page at its pan offset) as a PNG, or with --last the picture a program
// showed last on a virtual framebuffer before it gave the display back.
// SOURCE is a framebuffer device or a virtual framebuffer file; without it,
// the one the library would use.
// fbshot --restore-console [TTY]: gives the kernel's console back the
// display that a program killed by SIGKILL kept for its picture.
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/framebuffer_snapshot.h"
#include "png_file.h"

namespace {

using fbrt::fbdev::Snapshot;

constexpr const char* kUsage =
    "usage: fbshot [--last] [SOURCE] OUT.png\n"
    "       fbshot --restore-console [TTY]\n";

void print_help() {
  std::printf("%s", kUsage);
  std::printf(
      "Writes the page a framebuffer shows as a PNG picture. SOURCE is a framebuffer\n"
      "device or a virtual framebuffer file; without it, the framebuffer an fbrt\n"
      "program would use ($FRAMEBUFFER, else /dev/fb0, else the per-user file).\n"
      "\n"
      "  --last         the last picture a program showed on the virtual framebuffer\n"
      "                 before it ended or went back to the text mode (SOURCE.last)\n"
      "  --restore-console [TTY]\n"
      "                 put the virtual console (TTY, else standard input) back in\n"
      "                 text mode after a program killed by SIGKILL left its\n"
      "                 picture on it; `reset` then gives the terminal back\n"
      "  -h, --help     print this help and exit\n"
      "  --version      print the version and exit\n");
}

// Returns the exit status for a wrong command line, 2, so that run can return it directly;
// failures while working give 1.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "fbshot: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A program that showed a picture keeps its virtual console in graphics mode
// (KD_GRAPHICS), where the kernel's console draws nothing, and handles the
// switching to other consoles itself (VT_PROCESS). Killed by SIGKILL, it
// leaves both. A switch to another console then puts the mode back to text,
// since the process that would have to agree is gone, but the picture stays
// on every console: the kernel's console draws again only when a console
// changes from graphics to text. So the mode goes to graphics first, then
// to text.
int restore_console(const char* tty) {
  const int fd = tty ? open(tty, O_RDWR | O_NOCTTY | O_CLOEXEC) : 0;
  const char* name = tty ? tty : "standard input";
  if (fd < 0) {
    std::fprintf(stderr, "fbshot: %s: %s\n", name, std::strerror(errno));
    return 1;
  }
  int mode = 0;
  if (ioctl(fd, KDGETMODE, &mode) != 0) {
    std::fprintf(stderr, "fbshot: %s is not a virtual console\n", name);
    return 1;
  }
  vt_mode automatic{};
  automatic.mode = VT_AUTO;
  if (ioctl(fd, KDSETMODE, KD_GRAPHICS) != 0 || ioctl(fd, KDSETMODE, KD_TEXT) != 0 ||
      ioctl(fd, VT_SETMODE, &automatic) != 0) {
    const int err = errno;
    std::fprintf(stderr, "fbshot: %s: %s%s\n", name, std::strerror(err),
                 err == EPERM ? " (run it on that console, or as root)" : "");
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  // --last comes first, before the names.
  const bool last_picture = argc >= 2 && std::strcmp(argv[1], "--last") == 0;
  if (last_picture) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("fbshot (fbrt) %s\n", FBRT_VERSION);
    return 0;
  }
  if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--restore-console") == 0)
    return restore_console(argc == 3 ? argv[2] : nullptr);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // No name is taken for an option: a picture written to "--help" is not
  // what anyone meant.
  const char* out = argv[argc - 1];
  const std::string last = out;
  if (argc == 3 && argv[1][0] == '-') return usage_error(std::string("unknown option ") + argv[1]);
  if (argc == 2 && out[0] == '-')
    return usage_error("unknown option " + last +
                       " (an output name may not start with \"-\"; write ./" + last + ")");
  if (out[0] == '-')
    return usage_error("the output name " + last + " starts with \"-\"; write ./" + last);
  fbrt::fbdev::Location where = fbrt::fbdev::locate();
  if (argc == 3) {
    where = fbrt::fbdev::Location{};
    const int length = std::snprintf(where.path, sizeof where.path, "%s", argv[1]);
    where.too_long = length < 0 || static_cast<std::size_t>(length) >= sizeof where.path;
  }
  if (last_picture) {
    const fbrt::fbdev::Location of = where;
    const char* name = argc == 3 ? argv[1] : of.path;
    if (!fbrt::fbdev::last_picture_location(of, where)) {
      std::fprintf(stderr, "fbshot: %s: the path is too long\n", name);
      return 1;
    }
    if (!fbrt::fbdev::holds_last_picture(where)) {
      std::fprintf(stderr,
                   "fbshot: %s: no last picture is kept in %s (a program keeps one when it gives "
                   "the display back to the console, and its next graphics mode clears it)\n",
                   name, where.path);
      return 1;
    }
  }
  Snapshot shot;
  std::string error;
  if (!fbrt::fbdev::take_snapshot(where, shot, error)) {
    std::fprintf(stderr, "fbshot: %s: %s\n", !last_picture && argc == 3 ? argv[1] : where.path,
                 error.c_str());
    return 1;
  }
  std::vector<std::uint8_t> rgb;
  fbrt::fbdev::to_rgb(shot, rgb);
  return fbshot::write_png(out, shot.var.xres, shot.var.yres, rgb) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fbshot: out of memory\n");
    return 1;
  }
}
