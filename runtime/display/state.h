// What the display keeps: the device, the emulated screen, whether its
// picture is on the display, and what the user is told at the end. Shared
// by the files of this folder only.
#pragma once

#include <fbrt/memory.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "display/output.h"

namespace fbrt::display {

struct Emulated {
  bool active = false;
  Addr fb = 0;
  std::size_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_pixel = 0;
  std::uint32_t pages = 0;
};

struct Messages {
  // The framebuffer found at start-up could not be used, or was stood in for.
  char framebuffer_problem[1024] = {};
  char stood_in[640] = {};
  // An emulated screen could not be shown.
  char display_problem[640] = {};
  // A mode was set since start-up (the stand-in framebuffer is then named).
  bool mode_set = false;
  // The screen went to the per-user file because there is no device, which
  // the end then says.
  bool on_per_user_file = false;
};

// A graphics mode's picture, kept when the display goes back to the console
// (Output::keep_last_picture), and what became of the keeping.
struct LastPicture {
  bool graphics_shown = false;
  enum class Kept { nothing, kept, failed } kept = Kept::nothing;
  char failure[200] = {};
};

struct State {
  // The device, owned here alone: made at start-up, deleted by close().
  // Atomic, since a signal handler may read it at any moment.
  std::atomic<Output*> out{nullptr};
  Emulated screen;
  // The picture of an emulated screen is the display's: the console is in
  // graphics mode and the presenter runs (or waits for the console).
  std::atomic<bool> shown{false};
  // A stop gave the picture up; continuing takes it back.
  volatile sig_atomic_t stopped = 0;
  Messages said;
  LastPicture last;
};

// Never destroyed: a signal handler may look at it at any moment, also
// while the process exits.
State& state();

// The start-up screen of a device with none of its own to give: an
// emulated screen of its size at 32 bits, one page, not shown.
Mapped start_emulated(std::uint32_t width, std::uint32_t height);

}  // namespace fbrt::display
