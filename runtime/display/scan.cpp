/*
 * Keeps a private copy of a page and flags the rows brought up to date in it. reset() sizes every
 * buffer, so it must precede scan() and take_all(), which each replace the earlier flags and
 * count.
 */
#include "display/scan.h"

#include <algorithm>
#include <cstring>

namespace fbrt::present {

void Scanner::reset(std::uint32_t row_bytes, std::uint32_t rows) {
  row_bytes_ = row_bytes;
  rows_ = rows;
  phase_ = 0;
  count_ = 0;
  copy_.assign(std::size_t{row_bytes} * rows, 0);
  changed_.assign(rows, 0);
  // Rounded up for a short last band: 100 rows give 7 bands, the last of 4 rows.
  hit_.assign((rows + kBand - 1) / kBand, 0);
}

void Scanner::take_all(const std::uint8_t* page) {
  std::memcpy(copy_.data(), page, copy_.size());
  std::fill(changed_.begin(), changed_.end(), 1);
  count_ = rows_;
}

void Scanner::scan(const std::uint8_t* page, Scope scope) {
  std::fill(changed_.begin(), changed_.end(), 0);
  count_ = 0;
  const std::size_t rb = row_bytes_;
  const auto differs = [&](std::uint32_t y) {
    return std::memcmp(page + y * rb, copy_.data() + y * rb, rb) != 0;
  };
  const std::size_t bands = hit_.size();
  if (scope == Scope::all) {
    std::fill(hit_.begin(), hit_.end(), 1);
  } else {
    for (std::size_t b = 0; b < bands; ++b) {
      const std::uint32_t y = static_cast<std::uint32_t>(b * kBand + phase_);
      // With 100 rows, band 6 at phase 5 samples row 101, past the page, so it counts as no hit.
      hit_[b] = y < rows_ && differs(y);
    }
    phase_ = (phase_ + 1) % kBand;
  }
  // A change that reaches into a band from its neighbour is only partly in
  // the neighbour's sampled row, so the bands on both sides of a hit are
  // compared too.
  for (std::size_t b = 0; b < bands; ++b) {
    // hit_ is not updated here, so a lone hit in band 3 compares bands 2 to 4 and spreads no
    // further.
    if (!hit_[b] && !(b > 0 && hit_[b - 1]) && !(b + 1 < bands && hit_[b + 1])) continue;
    const std::uint32_t end =
        std::min<std::uint32_t>(rows_, static_cast<std::uint32_t>((b + 1) * kBand));
    for (std::uint32_t y = static_cast<std::uint32_t>(b * kBand); y < end; ++y) {
      if (!differs(y)) continue;
      std::memcpy(copy_.data() + y * rb, page + y * rb, rb);
      changed_[y] = 1;
      ++count_;
    }
  }
}

}  // namespace fbrt::present
