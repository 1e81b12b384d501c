// The terminal sequences the library writes, as the terminal receives them:
// what the tests look for in a program's output.
#pragma once

#include <string>

namespace fbrt::test {

inline const std::string kNoblank = "\x1b[9;0]";   // console blanking off
inline const std::string kDoblank = "\x1b[9;30]";  // blanking back on at the end
inline const std::string kShowCursor = "\x1b[?25h";
inline const std::string kHideCursor = "\x1b[?25l";
inline const std::string kClear = "\x1b[2J\x1b[1;1H";  // the form feed's clearing

}  // namespace fbrt::test
