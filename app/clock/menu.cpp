// The menu of screen sizes, written to the console in one piece.
#include <array>
#include <string_view>

#include "artwork.h"

namespace tubeclock {

namespace {

constexpr std::string_view kBoxLines[] = {
    "::::::::::::::::::::::::::::", "::                        ::", "::  Select display mode   ::",
    "::                        ::", "::      0:  320x200       ::", "::      1:  640x480       ::",
    "::      2:  800x600       ::", "::      3: 1024x768       ::", "::      4: 1280x1024      ::",
    "::                        ::", "::::::::::::::::::::::::::::",
};
constexpr std::size_t kIndent = 22;
constexpr std::size_t kMenuBytes = 3 + std::size(kBoxLines) * (kIndent + 28 + 2) + 2;

constexpr std::array<char, kMenuBytes> make_menu() {
  std::array<char, kMenuBytes> m{};
  std::size_t n = 0;
  auto put = [&](std::string_view s) {
    for (char c : s) m[n++] = c;
  };
  put("\f\r\n");  // the form feed clears the terminal
  for (std::string_view line : kBoxLines) {
    for (std::size_t i = 0; i < kIndent; ++i) m[n++] = ' ';
    put(line);
    put("\r\n");
  }
  put("\r\n");
  m[n - 1] = static_cast<char>(m[n - 1] | 0x80);  // end of the packed text
  return m;
}

static_assert(kMenuBytes == 577);
constexpr std::array<char, kMenuBytes> kMenu = make_menu();

}  // namespace

const fbrt::Constant menu_text(kMenu.data(), kMenu.size());

}  // namespace tubeclock
