// Finding the rows of a page that differ from the copy last presented,
// without reading the whole page at every frame: each frame compares one row
// in every band of kBand rows (a different one each frame) and then every
// row of the bands around a difference. A change kBand rows tall or more is
// found in the frame after it is drawn; a thinner one within kBand frames.
// Comparing everything is kept for the moments that need it (a wait for
// the next presentation, the last picture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fbrt::present {

class Scanner {
 public:
  static constexpr std::uint32_t kBand = 16;

  // A page of `rows` rows of `row_bytes` each; the copy starts all zero.
  void reset(std::uint32_t row_bytes, std::uint32_t rows);

  enum class Scope { sample, all };
  // Marks in changed() the rows of `page` that differ from the copy, and
  // brings those rows of the copy up to date.
  void scan(const std::uint8_t* page, Scope scope);
  // Copies the whole page and marks every row.
  void take_all(const std::uint8_t* page);

  // One flag a row, from the latest scan or take_all.
  const std::vector<std::uint8_t>& changed() const { return changed_; }
  std::vector<std::uint8_t>& changed() { return changed_; }
  bool any() const { return count_ > 0; }
  const std::uint8_t* copy() const { return copy_.data(); }

 private:
  std::uint32_t row_bytes_ = 0;
  std::uint32_t rows_ = 0;
  std::uint32_t phase_ = 0;
  std::size_t count_ = 0;
  std::vector<std::uint8_t> copy_;
  std::vector<std::uint8_t> changed_;
  std::vector<std::uint8_t> hit_;
};

}  // namespace fbrt::present
