// The test applications take their scenario and its values from the command
// line, which start-up copies into the string buffer device, each word
// followed by a space.
#pragma once

#include <fbrt/intrinsics.h>

#include <string>

namespace testapp {

// The next word of the command line; empty once the words are used up.
inline std::string word() {
  std::string w;
  for (;;) {
    const std::int32_t c = intr7(8);
    if (c == 26 || c == ' ') return w;
    w += static_cast<char>(c);
  }
}

}  // namespace testapp
