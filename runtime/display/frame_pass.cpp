#include "display/frame_pass.h"

#include <algorithm>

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
    copy_.reset(width * bytes_per_pixel, height);
    ring_.reset(height);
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
}

// Asked for each source row the picture shows, just before it would be
// converted: a row that differs is taken into the copy and converted from
// there, unless it was drawn on since the frame began looking (and was not
// held back last frame).
bool FramePass::want(void* ctx, std::uint32_t row) {
  FramePass& f = *static_cast<FramePass*>(ctx);
  bool take = f.everything_;
  if (!take && !f.copy_.same(f.page_, row)) {
    const bool hold = !f.held_[row] && f.drawing_.on && f.drawing_.on(f.drawing_.ctx, row);
    f.held_[row] = hold;
    take = !hold;
  } else {
    f.held_[row] = 0;
  }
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

}  // namespace fbrt::present
