// The presenter's copy of the shown page as it last presented it: a row is
// converted again only when it differs from its copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fbrt::present {

class PageCopy {
 public:
  // A page of `rows` rows of `row_bytes` each; the copy starts all zero.
  // Throws std::bad_alloc when the memory cannot be had.
  void reset(std::uint32_t row_bytes, std::uint32_t rows);

  // Whether row `y` of `page` differs from the copy; the copy takes it when
  // it does.
  bool update(const std::uint8_t* page, std::uint32_t y);
  // Whether row `y` of `page` is the copy's, and the copy taking it.
  bool same(const std::uint8_t* page, std::uint32_t y) const {
    return same_row(page + std::size_t{y} * row_bytes_, y);
  }
  void take(const std::uint8_t* page, std::uint32_t y) {
    take_row(page + std::size_t{y} * row_bytes_, y);
  }
  // The same for a row of its own at `row`.
  bool same_row(const std::uint8_t* row, std::uint32_t y) const;
  void take_row(const std::uint8_t* row, std::uint32_t y);
  // The whole page copied.
  void take_all(const std::uint8_t* page);

  const std::uint8_t* data() const { return copy_.data(); }
  std::uint8_t* row(std::uint32_t y) { return copy_.data() + std::size_t{y} * row_bytes_; }
  const std::uint8_t* row(std::uint32_t y) const {
    return copy_.data() + std::size_t{y} * row_bytes_;
  }
  void swap(PageCopy& other) noexcept {
    std::swap(row_bytes_, other.row_bytes_);
    std::swap(rows_, other.rows_);
    copy_.swap(other.copy_);
  }
  std::uint32_t rows() const { return rows_; }

 private:
  std::uint32_t row_bytes_ = 0;
  std::uint32_t rows_ = 0;
  std::vector<std::uint8_t> copy_;
};

}  // namespace fbrt::present
