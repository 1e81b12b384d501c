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

#include <cstdint>

namespace fbrt {

struct HostState {
  // The heap pointer: where the next reservation starts (intr20, intr21).
  Addr heapptr = 0;
  // Standard input was found at its end by the terminal devices.
  bool input_ended = false;
  // A byte read from standard input that ended an escape sequence without
  // belonging to it: the next key's first byte, which the next read takes.
  // -1 for none.
  std::int32_t held_byte = -1;
  // The screen's memory was mapped anew and not cleared since.
  bool screen_newly_mapped = false;
};

extern HostState host;

}  // namespace fbrt
