/*
 * Holds one page as contiguous rows and compares or replaces them bytewise. reset must size the
 * copy first, and `y` must stay below its row count.
 */
#include "display/page_copy.h"

#include <cstring>

namespace fbrt::present {

void PageCopy::reset(std::uint32_t row_bytes, std::uint32_t rows) {
  row_bytes_ = row_bytes;
  rows_ = rows;
  copy_.assign(std::size_t{row_bytes} * rows, 0);
}

bool PageCopy::update(const std::uint8_t* page, std::uint32_t y) {
  // Widened before multiplying so large pages cannot wrap at 32 bits; row 3 of 320-byte rows
  // starts at 960.
  const std::size_t at = std::size_t{y} * row_bytes_;
  if (std::memcmp(page + at, copy_.data() + at, row_bytes_) == 0) return false;
  std::memcpy(copy_.data() + at, page + at, row_bytes_);
  return true;
}

bool PageCopy::same_row(const std::uint8_t* row, std::uint32_t y) const {
  return std::memcmp(row, copy_.data() + std::size_t{y} * row_bytes_, row_bytes_) == 0;
}

void PageCopy::take_row(const std::uint8_t* row, std::uint32_t y) {
  std::memcpy(copy_.data() + std::size_t{y} * row_bytes_, row, row_bytes_);
}

void PageCopy::take_all(const std::uint8_t* page) { std::memcpy(copy_.data(), page, copy_.size()); }

}  // namespace fbrt::present
