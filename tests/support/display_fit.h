// How an emulated screen of w x h lands on a display of W x H, written out
// for tests on its own: the largest whole factor k that fits, or below 1x the
// best fit by the smaller ratio kept exact; centred; each display pixel
// showing the source pixel its position names.
#pragma once

#include <algorithm>
#include <cstdint>

namespace fbrt::test {

struct DisplayFit {
  std::uint64_t w, h, factor, width, height, left, top;

  DisplayFit(std::uint64_t w_, std::uint64_t h_, std::uint64_t W, std::uint64_t H)
      : w(w_), h(h_), factor(std::min(W / w_, H / h_)), width(w_ * factor), height(h_ * factor) {
    if (factor == 0) {
      if (W * h <= H * w) {
        width = W;
        height = h * W / w;
      } else {
        height = H;
        width = w * H / h;
      }
    }
    left = (W - width) / 2;
    top = (H - height) / 2;
  }
  bool inside(std::uint64_t X, std::uint64_t Y) const {
    return X >= left && X < left + width && Y >= top && Y < top + height;
  }
  std::uint64_t source_x(std::uint64_t X) const {
    return factor ? (X - left) / factor : (X - left) * w / width;
  }
  std::uint64_t source_y(std::uint64_t Y) const {
    return factor ? (Y - top) / factor : (Y - top) * h / height;
  }
};

}  // namespace fbrt::test
