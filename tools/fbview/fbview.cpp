// fbview [--scale N] [SOURCE]: shows a framebuffer live in a desktop window.
// Every frame it reads the shown page the way fbshot does and, when anything
// changed, converts it into the window with the presenter's converter: the
// same colours, the same whole-factor scaling, centred on black.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "display/convert.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/pixel_format.h"
#include "platform/shared_folder.h"
#include "window_size.h"

namespace {

using fbrt::PixelFormat;
using fbrt::fbdev::Snapshot;
using fbrt::present::Converter;

constexpr const char* kUsage = "usage: fbview [--scale N] [SOURCE]\n";

void print_help() {
  std::printf("%s", kUsage);
  std::printf(
      "Shows a framebuffer in a desktop window (X11 or Wayland) as it is drawn: the page it\n"
      "shows, through page flips, in its colours at every depth. SOURCE is a framebuffer\n"
      "device or a virtual framebuffer file; without it, the framebuffer an fbrt program\n"
      "would use ($FRAMEBUFFER, else /dev/fb0, else the per-user file). A file that is not\n"
      "there yet is waited for. When a program gives the display back to the console,\n"
      "the picture it showed last, kept in SOURCE.last, stays until a new graphics mode.\n"
      "\n"
      "  --scale N      show every pixel as N x N (default: the largest N that fits the\n"
      "                 desktop; a picture larger than the desktop is scaled down to fit)\n"
      "  -h, --help     print this help and exit\n"
      "  --version      print the version and exit\n");
}

int usage_error(const std::string& why) {
  std::fprintf(stderr, "fbview: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

struct Options {
  fbrt::fbdev::Location where;
  std::string name;         // the source as the user gave it, for messages
  std::uint32_t scale = 0;  // 0: the largest that fits
};

// Returns 0 to go on, else the exit status; `done` is set for --help and
// --version.
int parse(int argc, char** argv, Options& o, bool& done) {
  const char* source = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      print_help();
      return done = true, 0;
    }
    if (a == "--version") {
      std::printf("fbview (fbrt) %s\n", FBRT_VERSION);
      return done = true, 0;
    }
    if (a == "--scale" || a.rfind("--scale=", 0) == 0) {
      const char* n = a == "--scale" ? (i + 1 < argc ? argv[++i] : nullptr) : argv[i] + 8;
      char* end = nullptr;
      errno = 0;
      const unsigned long v = n ? std::strtoul(n, &end, 10) : 0;
      if (!n || *n < '0' || *n > '9' || *end || errno != 0 || v < 1 || v > 16)
        return usage_error("--scale takes a whole number from 1 to 16");
      o.scale = static_cast<std::uint32_t>(v);
      continue;
    }
    if (a.size() > 1 && a[0] == '-') return usage_error("unknown option " + a);
    if (source) return usage_error("one SOURCE at most");
    source = argv[i];
  }
  if (source) {
    o.where = fbrt::fbdev::Location{};
    const int length = std::snprintf(o.where.path, sizeof o.where.path, "%s", source);
    o.where.too_long = length < 0 || static_cast<std::size_t>(length) >= sizeof o.where.path;
    o.name = source;
  } else {
    o.where = fbrt::fbdev::locate();
    o.name = o.where.path;
  }
  return 0;
}

// What a failed read means: a source that is not there yet (or is being
// made, or was removed) is waited for; one that can never hold a picture is
// refused, as is a link or another user's file in a folder that other
// users may write into.
bool worth_waiting_for(const fbrt::fbdev::Location& where) {
  if (where.too_long) return false;
  struct stat st {};
  if (fbrt::shared_folder::look(where.path, fbrt::fbdev::guard_of(where), st) != 0)
    return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// The window surface's pixels as the kernel would describe them.
PixelFormat format_of(const SDL_PixelFormat& f) {
  const auto field = [](std::uint32_t shift, std::uint32_t loss) {
    return fb_bitfield{shift, 8 - loss, 0};
  };
  return PixelFormat{f.BytesPerPixel, field(f.Rshift, f.Rloss), field(f.Gshift, f.Gloss),
                     field(f.Bshift, f.Bloss)};
}

bool same_geometry(const fb_var_screeninfo& a, const fb_var_screeninfo& b) {
  return a.xres == b.xres && a.yres == b.yres && a.bits_per_pixel == b.bits_per_pixel &&
         fbrt::same_format(fbrt::format_of(a), fbrt::format_of(b));
}

class Viewer {
 public:
  Viewer(SDL_Window* window, const Options& o) : window_(window), options_(o) {
    struct stat st {};
    keeps_last_ = !(stat(o.where.path, &st) == 0 && S_ISCHR(st.st_mode)) &&
                  fbrt::fbdev::last_picture_location(o.where, last_);
  }

  // One frame: reads the source and shows what changed. Returns false when
  // the source is refused before anything was shown.
  bool frame();
  // The window's contents were lost or its size changed.
  void redraw_all() { full_ = true; }

 private:
  void say(const std::string& state, const std::string& title);
  void open_picture(const Snapshot& s);
  void show(const Snapshot& s);
  // Shows `s` and keeps it as the picture shown.
  void take(Snapshot& s, const std::string& state, const std::string& title);
  void blank();

  SDL_Window* window_;
  const Options& options_;
  // A virtual framebuffer's last picture, kept beside it when a program
  // gave the display back to the console, is shown until a program sets a
  // graphics mode on it again.
  bool keeps_last_ = false;
  fbrt::fbdev::Location last_;
  Snapshot now_, shown_;
  bool have_picture_ = false;
  bool full_ = true;
  bool centre_ = false;
  std::string state_;
  // The source as the converter reads it: its own pixels where they are in
  // a format the library draws in, else 0x00RRGGBB made from its fields.
  std::vector<std::uint8_t> rgb_, source_;
  std::vector<std::uint8_t> marked_;
  std::unique_ptr<Converter> converter_;
  std::uint32_t surface_w_ = 0, surface_h_ = 0;
};

void Viewer::say(const std::string& state, const std::string& title) {
  if (state == state_) return;
  state_ = state;
  if (!state.empty())
    std::fprintf(stderr, "fbview: %s: %s\n", options_.name.c_str(), state.c_str());
  SDL_SetWindowTitle(window_, ("fbview: " + options_.name + title).c_str());
}

// The desktop's usable area (without its panels) less the window's frame,
// which a window manager draws around it.
fbview::Size room_for(SDL_Window* window) {
  SDL_Rect usable{0, 0, 0, 0};
  const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    usable = SDL_Rect{0, 0, 1024, 768};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  return {static_cast<std::uint32_t>(std::max(usable.w - left - right, 1)),
          static_cast<std::uint32_t>(std::max(usable.h - top - bottom, 1))};
}

// A picture of a new geometry: the window takes its size at the scale.
void Viewer::open_picture(const Snapshot& s) {
  const fbview::Window w =
      fbview::window_for({s.var.xres, s.var.yres}, room_for(window_), options_.scale);
  if (options_.scale != 0 && w.scale != options_.scale) {
    const std::string shown =
        w.scale == 0 ? "scaled down to fit the desktop" : "at --scale " + std::to_string(w.scale);
    std::fprintf(stderr,
                 "fbview: %s: at --scale %u a %ux%u picture is larger than a window can be "
                 "(%u pixels a side); it is shown %s\n",
                 options_.name.c_str(), options_.scale, s.var.xres, s.var.yres,
                 fbview::kLargestSide, shown.c_str());
  }
  SDL_SetWindowSize(window_, static_cast<int>(w.size.width), static_cast<int>(w.size.height));
  // The first picture's window is centred on the desktop once it is drawn
  // (X11 without a window manager keeps a move made before that); later ones
  // stay where the user may have moved it.
  centre_ = !have_picture_;
  full_ = true;
}

// Black, while there is no picture yet.
void Viewer::blank() {
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }
  full_ = false;
}

void Viewer::show(const Snapshot& s) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    std::fprintf(stderr, "fbview: the window has no surface: %s\n", SDL_GetError());
    return;
  }
  const auto w = static_cast<std::uint32_t>(surface->w), h = static_cast<std::uint32_t>(surface->h);
  const bool drawn =
      s.var.bits_per_pixel != 8 &&
      fbrt::same_format(fbrt::format_of(s.var), fbrt::drawn_format(s.var.bits_per_pixel));
  const std::uint32_t src_bytes = s.var.bits_per_pixel == 8 ? 1
                                  : drawn                   ? s.var.bits_per_pixel / 8
                                                            : 4;
  if (full_ || !converter_ || w != surface_w_ || h != surface_h_ ||
      !same_geometry(s.var, shown_.var)) {
    converter_ = std::make_unique<Converter>(s.var.xres, s.var.yres, src_bytes,
                                             format_of(*surface->format), w, h);
    surface_w_ = w;
    surface_h_ = h;
    full_ = true;
  }
  const bool palette_changed = std::memcmp(s.red, shown_.red, sizeof s.red) != 0 ||
                               std::memcmp(s.green, shown_.green, sizeof s.green) != 0 ||
                               std::memcmp(s.blue, shown_.blue, sizeof s.blue) != 0;
  if (src_bytes == 1 && (full_ || palette_changed)) {
    fbrt::present::Palette p;
    std::memcpy(p.red, s.red, sizeof p.red);
    std::memcpy(p.green, s.green, sizeof p.green);
    std::memcpy(p.blue, s.blue, sizeof p.blue);
    converter_->set_palette(p);
    full_ = true;
  }
  const std::uint8_t* pixels = s.pixels.data();
  if (src_bytes == 4 && !drawn) {
    fbrt::fbdev::to_rgb(s, rgb_);
    source_.resize(std::size_t{s.var.xres} * s.var.yres * 4);
    for (std::size_t i = 0; i < std::size_t{s.var.xres} * s.var.yres; ++i) {
      const std::uint32_t v =
          std::uint32_t{rgb_[3 * i]} << 16 | std::uint32_t{rgb_[3 * i + 1]} << 8 | rgb_[3 * i + 2];
      std::memcpy(source_.data() + 4 * i, &v, 4);
    }
    pixels = source_.data();
  }
  // Only the rows that changed since the picture shown last.
  const std::size_t row = std::size_t{s.var.xres} * (s.var.bits_per_pixel / 8);
  marked_.assign(s.var.yres, 0);
  bool any = full_;
  if (!full_) {
    for (std::uint32_t y = 0; y < s.var.yres; ++y) {
      marked_[y] = std::memcmp(s.pixels.data() + y * row, shown_.pixels.data() + y * row, row) != 0;
      any = any || marked_[y];
    }
  }
  if (!any) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (full_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  static const std::atomic<int> never_halt{0};
  const Converter::Written written =
      converter_->write(pixels, full_ ? nullptr : marked_.data(), nullptr,
                        static_cast<std::uint8_t*>(surface->pixels),
                        static_cast<std::uint32_t>(surface->pitch), never_halt);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (full_) {
    SDL_UpdateWindowSurface(window_);
    if (centre_) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    centre_ = false;
  } else if (written.bottom > written.top) {
    const SDL_Rect band{0, static_cast<int>(written.top), surface->w,
                        static_cast<int>(written.bottom - written.top)};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  full_ = false;
}

bool Viewer::frame() {
  std::string error;
  if (keeps_last_ && fbrt::fbdev::holds_last_picture(last_) &&
      fbrt::fbdev::take_snapshot(last_, now_, error)) {
    take(now_,
         "the program ended; its last picture is shown, until a program sets a "
         "graphics mode",
         " (ended: its last picture)");
    return true;
  }
  if (!fbrt::fbdev::take_snapshot(options_.where, now_, error)) {
    if (have_picture_) {
      say(error + "; the last picture stays", " (gone: the last picture)");
      if (full_) show(shown_);
      return true;
    }
    if (full_) blank();
    if (!worth_waiting_for(options_.where)) {
      std::fprintf(stderr, "fbview: %s: %s\n", options_.name.c_str(), error.c_str());
      return false;
    }
    say("waiting for it (" + error + ")", " (waiting)");
    return true;
  }
  take(now_, "", "");
  return true;
}

void Viewer::take(Snapshot& s, const std::string& state, const std::string& title) {
  if (!have_picture_ || !same_geometry(s.var, shown_.var)) open_picture(s);
  say(state, title);
  show(s);
  std::swap(s, shown_);
  have_picture_ = true;
}

// The display's refresh interval, 60 Hz when it does not say.
std::uint32_t frame_ms(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : 60;
  return static_cast<std::uint32_t>(std::max(1, 1000 / hz));
}

int run(int argc, char** argv) {
  Options o;
  bool done = false;
  if (const int status = parse(argc, argv, o, done); status != 0 || done) return status;
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "fbview: there is no desktop to open a window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY is set); on the text console or without a display, fbshot "
                 "%s OUT.png writes the picture to a file\n",
                 o.name.c_str());
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "fbview: cannot open a window on the desktop: %s\n", SDL_GetError());
    return 1;
  }
  // On X11 the window's pixels go to the server as they are (shared-memory
  // images), not through an OpenGL texture: nothing is gained from the
  // graphics card for a picture that is only copied, and a desktop without
  // working OpenGL (a remote or virtual X server) still gets it. Wayland has
  // no such path and keeps SDL's own choice.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow(("fbview: " + o.name).c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "fbview: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  Viewer viewer(window, o);
  int status = 0;
  const std::uint32_t period = frame_ms(window);
  bool quit = false;
  const auto handle = [&](const SDL_Event& e) {
    if (e.type == SDL_QUIT) quit = true;
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                      e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      viewer.redraw_all();
  };
  for (std::uint64_t next = SDL_GetTicks64(); !quit;) {
    if (!viewer.frame()) {
      status = 1;
      break;
    }
    next += period;
    // Events first, however long the frame took; then the rest of the
    // frame's time waiting for more.
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    for (std::uint64_t now = SDL_GetTicks64(); !quit && now < next; now = SDL_GetTicks64())
      if (SDL_WaitEventTimeout(&e, static_cast<int>(next - now))) handle(e);
    // Behind by more than a frame (a stalled desktop): start afresh.
    if (const std::uint64_t now = SDL_GetTicks64(); now > next + period) next = now;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "fbview: out of memory\n");
    return 1;
  }
}
