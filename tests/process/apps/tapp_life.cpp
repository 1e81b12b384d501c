// Test application for the ways a process can end, stop and go on. The first
// command-line word names the scenario, the words after it its values:
//   ret N          returns N
#include <fbrt/intrinsics.h>

#include <cstring>
#include <string>

#include "command_line.h"

extern "C" std::int32_t progrm() {
  fbrt::frame_enter(16);
  const std::string w = testapp::word();
  if (w == "ret") return std::stoi(testapp::word());
  return 100;
}
