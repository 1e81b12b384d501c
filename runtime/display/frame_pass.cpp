#include "display/frame_pass.h"

#include <algorithm>
#include <cstring>

namespace fbrt::present {

void DamageRing::reset(std::uint32_t rows) {
  now_.assign(rows, 0);
  before_.assign(rows, 0);
}

void DamageRing::turn() {
  now_.swap(before_);
  std::fill(now_.begin(), now_.end(), 0);
}

void FramePass::reset(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
                      const PixelFormat& device, std::uint32_t display_w, std::uint32_t display_h,
                      unsigned frames) {
  release();
  try {
    conv_.emplace(width, height, bytes_per_pixel, device, display_w, display_h);
    const Converter& c = *conv_;
    const std::uint32_t shown_rows = std::min(c.placement().height, display_h);
    by_picture_ = c.placement().factor <= 1 && c.picture_row_bytes() <= c.source_row_bytes();
    if (by_picture_) {
      // A row more at the end: the converter may store a few bytes past the
      // row it writes.
      copy_.reset(c.picture_row_bytes(), shown_rows + 1);
      next_.reset(c.picture_row_bytes(), shown_rows + 1);
      ring_.reset(shown_rows);
    } else {
      copy_.reset(width * bytes_per_pixel, height);
      ring_.reset(height);
    }
    held_.assign(height, 0);
  } catch (...) {
    release();
    throw;
  }
  frames_ = frames;
}

void FramePass::release() {
  conv_.reset();
  copy_.reset(0, 0);
  ring_.reset(0);
  held_ = {};
  next_.reset(0, 0);
}

bool FramePass::hold(std::uint32_t row) {
  const bool held = !held_[row] && drawing_.on && drawing_.on(drawing_.ctx, row);
  held_[row] = held;
  return held;
}

// Asked for each source row the picture shows, just before it would be
// converted: a row that differs is taken into the copy and converted from
// there, unless it was drawn on since the frame began looking (and was not
// held back last frame).
bool FramePass::want(void* ctx, std::uint32_t row) {
  FramePass& f = *static_cast<FramePass*>(ctx);
  bool take = f.everything_;
  if (!take && !f.copy_.same(f.page_, row))
    take = !f.hold(row);
  else
    f.held_[row] = 0;
  if (take && !f.everything_) f.copy_.take(f.page_, row);
  if (take) {
    f.ring_.now()[row] = 1;
    f.changed_ = true;
  }
  return take || (f.frames_ == 2 && f.ring_.before()[row] != 0);
}

FramePass::Result FramePass::run(const std::uint8_t* page, Look how, Drawing drawing,
                                 std::uint8_t* frame, std::uint32_t line,
                                 const std::atomic<int>& halt) {
  page_ = page;
  drawing_ = drawing;
  everything_ = how == Look::everything;
  changed_ = false;
  if (by_picture_) return by_picture(page, frame, line, halt);
  if (everything_) copy_.take_all(page);
  const Converter::Written w = conv_->write(copy_.data(), {want, this}, frame, line, halt);
  Result r;
  r.changed = changed_;
  r.complete = w.complete;
  r.wrote = w.bottom > w.top;
  r.top = w.top;
  r.bottom = w.bottom;
  if (r.complete) ring_.turn();
  return r;
}

// The picture's rows converted from the page and compared converted: each
// display row of the picture shows its own source row (no factor above 1).
FramePass::Result FramePass::by_picture(const std::uint8_t* page, std::uint8_t* frame,
                                        std::uint32_t line, const std::atomic<int>& halt) {
  const Converter& c = *conv_;
  const Placement& at = c.placement();
  const std::size_t row_bytes = c.source_row_bytes(), picture = c.picture_row_bytes();
  const std::size_t left = std::size_t{at.left} * c.device_bytes();
  const std::uint32_t rows = copy_.rows() - 1;
  Result r;
  r.top = rows;
  for (std::uint32_t y = 0; y < rows; ++y) {
    if (halt.load(std::memory_order_relaxed) != 0) {
      r.complete = false;
      break;
    }
    const std::uint32_t sy = c.source_row(y);
    std::uint8_t* made = next_.row(y);
    c.row(page + sy * row_bytes, made);
    bool take = everything_;
    if (!take && !copy_.same_row(made, y)) {
      take = !hold(sy);
      // Held back: the row stays as presented.
      if (!take) std::memcpy(made, copy_.row(y), picture);
    } else {
      held_[sy] = 0;
    }
    if (take) {
      ring_.now()[y] = 1;
      changed_ = true;
    } else if (!(frames_ == 2 && ring_.before()[y] != 0)) {
      continue;
    }
    std::memcpy(frame + std::size_t{at.top + y} * line + left, made, picture);
    r.top = std::min(r.top, y);
    r.bottom = y + 1;
  }
  r.changed = changed_;
  r.wrote = r.bottom > r.top;
  if (!r.wrote) r.top = r.bottom = 0;
  r.top += at.top;
  r.bottom += at.top;
  if (r.complete) {
    copy_.swap(next_);
    ring_.turn();
  }
  return r;
}

}  // namespace fbrt::present
