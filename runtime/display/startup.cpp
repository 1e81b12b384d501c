// The display at start-up: the framebuffer found, opened and mapped, the
// virtual framebuffer when it cannot be used, and at the end what the user
// must be told about either.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/window.h"
#include "display/display.h"
#include "display/state.h"
#include "platform/notes.h"
#include "platform/tool_command.h"

namespace fbrt::display {

namespace {

// Opens the device at `where` and gives the start-up screen; false (the
// reason in `why`) when it cannot be used.
bool start_on(const fbdev::Location& where, DrawableBytes drawable, Started& started, char* why,
              std::size_t why_bytes) {
  fbdev::select(where);
  std::unique_ptr<Output> out = open_output(where, why, why_bytes);
  if (!out) return false;
  const Geometry g = out->boot();
  Mapped own;
  if (out->direct && !out->direct->map_boot(window::map_shared, drawable, own, why, why_bytes))
    return false;
  started.geometry = g;
  started.handle = out->handle();
  state().out.store(out.release());
  // A device with no screen of its own to give (a DRM card) has an
  // emulated one of its size, shown from the first mode switch on.
  Mapped& screen = started.screen;
  screen = own.fb != 0 ? own : start_emulated(g.width, g.height);
  if (screen.fb == 0) screen.bytes = std::size_t{g.width} * g.height * (g.bits / 8);
  return true;
}

// The stand-in's line at the end: where the screen was drawn, and how to see
// what a program showed there, now that the end has given the display back
// to the console.
void say_where_drawn() {
  State& st = state();
  const LastPicture& last = st.last;
  const char* path = fbdev::selected().path;
  char* s = st.said.stood_in;
  const std::size_t size = sizeof st.said.stood_in;
  int n = std::snprintf(s, size,
                        "There is no framebuffer device; the screen was drawn into the virtual "
                        "framebuffer %s. ",
                        path);
  if (n < 0 || static_cast<std::size_t>(n) >= size) return;
  s += n;
  const std::size_t left = size - static_cast<std::size_t>(n);
  const bool failed = last.kept == LastPicture::Kept::failed;
  const std::string fbshot = tools::command_for("fbshot"), fbview = tools::command_for("fbview");
  if (last.kept == LastPicture::Kept::kept)
    n = std::snprintf(s, left,
                      "Its last picture is kept beside it: %s --last %s OUT.png writes it, "
                      "and %s %s shows it, as it shows a program while it draws.\n",
                      fbshot.c_str(), path, fbview.c_str(), path);
  else
    n = std::snprintf(s, left,
                      "The end gave the display back to the console, and the picture went with "
                      "it%s%s%s: %s %s, or %s %s OUT.png, while a program runs shows "
                      "it.\n",
                      failed ? " (it could not be kept: " : "", failed ? last.failure : "",
                      failed ? ")" : "", fbview.c_str(), path, fbshot.c_str(), path);
  if (n < 0 || static_cast<std::size_t>(n) >= left) std::snprintf(s, left, "\n");
}

}  // namespace

Started start(DrawableBytes drawable, const Geometry& otherwise) {
  close();
  Messages& m = state().said;
  const fbdev::Location where = fbdev::locate();
  char why[256] = {};
  Started started;
  if (start_on(where, drawable, started, why, sizeof why)) {
    m.on_per_user_file = where.owner_only;
    return started;
  }
  const fbdev::Location fallback = fbdev::default_virtual_location();
  char unused[256];
  if (std::strcmp(where.path, fallback.path) != 0 &&
      start_on(fallback, drawable, started, unused, sizeof unused)) {
    std::snprintf(m.framebuffer_problem, sizeof m.framebuffer_problem,
                  "The framebuffer %s %s; the screen was drawn into the virtual framebuffer %s "
                  "instead.\n",
                  where.path, why, fallback.path);
    return started;
  }
  // Nothing can be mapped: the run goes on, drawing into memory nobody sees.
  std::snprintf(m.framebuffer_problem, sizeof m.framebuffer_problem,
                "The framebuffer %s %s; nothing was shown.\n", where.path, why);
  const std::uint64_t bytes = drawable(otherwise.width, otherwise.height, otherwise.bits);
  started = Started{};
  started.screen.bytes = static_cast<std::size_t>(bytes > SIZE_MAX ? SIZE_MAX : bytes);
  started.geometry = otherwise;
  return started;
}

void report() {
  Messages& m = state().said;
  if (m.mode_set && m.on_per_user_file) say_where_drawn();
  char* said[] = {m.framebuffer_problem, m.display_problem, m.mode_set ? m.stood_in : nullptr};
  for (char* s : said) {
    if (!s || s[0] == 0) continue;
    notes::say("%.*s", static_cast<int>(std::strcspn(s, "\n")), s);
    s[0] = 0;
  }
  m.mode_set = false;
}

}  // namespace fbrt::display
