// The library's own state outside application memory: what it keeps between
// calls beside dseg, which holds what applications may read and write. One
// record, put back to its start with the run state (start-up does it first,
// tests between cases), so that nothing of one run or test leaks into the
// next. State that holds a kernel resource (descriptors, mappings, the
// presenter thread, saved terminal and console settings) stays with the
// platform or display code that owns the resource and gives it back; caches
// derived from dseg (the chosen depth class) follow dseg by themselves.
#pragma once

#include <fbrt/memory.h>

namespace fbrt {

struct HostState {
  // The heap pointer: where the next reservation starts (intr20, intr21).
  Addr heapptr = 0;
  // Standard input was found at its end by the terminal devices.
  bool input_ended = false;
  // The screen's memory was mapped anew and not cleared since.
  bool screen_newly_mapped = false;
  // A mode was set since start-up (the stand-in framebuffer is then named).
  bool mode_set = false;
  // What the user must be told at shutdown about the framebuffer found at
  // start-up, the stand-in drawn on instead, and the display's presenter.
  char framebuffer_problem[1024] = {};
  char stood_in[640] = {};
  char display_problem[512] = {};
};

extern HostState host;

}  // namespace fbrt
