#include "window_size.h"

#include <algorithm>

#include "display/convert.h"

namespace fbview {

namespace {

// The largest whole factor, up to `most`, at which the picture fits `room`;
// 0 when it does not fit even once.
std::uint32_t largest_factor(Size picture, Size room, std::uint32_t most) {
  return std::min({room.width / picture.width, room.height / picture.height, most});
}

}  // namespace

Window window_for(Size picture, Size room, std::uint32_t scale) {
  if (picture.width == 0 || picture.height == 0) return {};
  const Size largest{kLargestSide, kLargestSide};
  std::uint32_t factor = scale != 0 ? largest_factor(picture, largest, scale)
                                    : largest_factor(picture, room, kLargestScale);
  if (factor >= 1) return {{picture.width * factor, picture.height * factor}, factor};
  // Too large to show whole: scaled down into the room, its proportions kept,
  // as the presenter fits a large picture onto a small monitor.
  const Size fit{std::clamp<std::uint32_t>(room.width, 1, kLargestSide),
                 std::clamp<std::uint32_t>(room.height, 1, kLargestSide)};
  const fbrt::present::Placement p =
      fbrt::present::place(picture.width, picture.height, fit.width, fit.height);
  return {{p.width, p.height}, 0};
}

}  // namespace fbview
