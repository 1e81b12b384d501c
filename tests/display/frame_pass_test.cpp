// A frame of an emulated screen on its own: what the display shows after
// each frame, whether the frame compares the page's rows or the picture's,
// with one display buffer or two taking turns, and a row drawn on while the
// frame looks at it.
#include "display/frame_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

using namespace fbrt::present;
using fbrt::kRgb565;
using fbrt::kXrgb8888;
using fbrt::PixelFormat;

struct Geometry {
  const char* name;
  std::uint32_t w, h, bytes;
  PixelFormat device;
  std::uint32_t W, H;
};

// Scaled up, at 1x with narrower and as wide pixels, and scaled down: the
// frames that compare the page's rows and those that compare the picture's.
const Geometry kGeometries[] = {
    {"8 bits at 3x", 20, 10, 1, kXrgb8888, 64, 36},
    {"32 onto 16 bits at 1x", 24, 12, 4, kRgb565, 40, 20},
    {"16 onto 16 bits at 1x", 24, 12, 2, kRgb565, 24, 12},
    {"32 bits scaled down", 40, 30, 4, kXrgb8888, 24, 16},
    {"16 onto 32 bits scaled down", 40, 30, 2, kXrgb8888, 24, 16},
};

class Frames {
 public:
  Frames(const Geometry& g, unsigned buffers)
      : g_(g),
        line_(g.W * g.device.bytes_per_pixel),
        page_(std::size_t{g.w} * g.h * g.bytes),
        reference_(g.w, g.h, g.bytes, g.device, g.W, g.H),
        buffers_(buffers, std::vector<std::uint8_t>(std::size_t{line_} * g.H, 0)) {
    pass_.reset(g.w, g.h, g.bytes, g.device, g.W, g.H, buffers);
    Palette p;
    for (int i = 0; i < 256; ++i) {
      p.red[i] = static_cast<std::uint16_t>(i * 257);
      p.green[i] = static_cast<std::uint16_t>((255 - i) * 257);
      p.blue[i] = static_cast<std::uint16_t>((i * 7 & 255) * 257);
    }
    pass_.set_palette(p);
    reference_.set_palette(p);
    for (std::size_t i = 0; i < page_.size(); ++i) page_[i] = static_cast<std::uint8_t>(i * 13);
  }

  // Row y of the page, every bit of it turned over, so that the display
  // shows the change at any depth.
  void change_row(std::uint32_t y) {
    for (std::uint32_t i = 0; i < g_.w * g_.bytes; ++i)
      page_[std::size_t{y} * g_.w * g_.bytes + i] ^= 0xFF;
  }

  // One frame into the buffer whose turn it is; whether it changed anything.
  FramePass::Result frame(FramePass::Look how = FramePass::Look::changed,
                          FramePass::Drawing drawing = {}) {
    std::vector<std::uint8_t>& b = buffers_[turn_++ % buffers_.size()];
    return pass_.run(page_.data(), how, drawing, b.data(), line_, halt_);
  }

  // Whether the buffer written last shows the page as the converter shows it.
  bool shows_the_page() const {
    std::vector<std::uint8_t> want(std::size_t{line_} * g_.H, 0);
    reference_.write(page_.data(), nullptr, nullptr, want.data(), line_, halt_);
    return buffers_[(turn_ - 1) % buffers_.size()] == want;
  }

 private:
  Geometry g_;
  std::uint32_t line_;
  std::vector<std::uint8_t> page_;
  Converter reference_;
  std::vector<std::vector<std::uint8_t>> buffers_;
  FramePass pass_;
  std::atomic<int> halt_{0};
  unsigned turn_ = 0;
};

TEST(FramePass, EachFrameShowsThePageAndOnlyChangesAreWritten) {
  for (const Geometry& g : kGeometries) {
    for (const unsigned buffers : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << g.name << ", " << buffers << " buffers");
      Frames f(g, buffers);
      f.frame(FramePass::Look::everything);
      EXPECT_TRUE(f.shows_the_page());
      // The second buffer takes the first frame's rows at its own first turn.
      if (buffers == 2) f.frame();
      EXPECT_TRUE(f.shows_the_page());
      const FramePass::Result still = f.frame();
      EXPECT_FALSE(still.changed);
      EXPECT_FALSE(still.wrote);
      for (const std::uint32_t y : {0u, 5u, 9u}) {
        f.change_row(y);
        const FramePass::Result r = f.frame();
        EXPECT_TRUE(r.changed) << "row " << y;
        EXPECT_TRUE(f.shows_the_page()) << "row " << y;
        // The buffer shown before this one lacks the change until its turn.
        f.frame();
        EXPECT_TRUE(f.shows_the_page()) << "row " << y << ", next frame";
      }
    }
  }
}

// A row drawn on while the frame looks at it may hold a passing value: it
// waits one frame, never two, and the rows around it go out at once.
TEST(FramePass, ARowDrawnOnWhileItIsComparedWaitsOneFrame) {
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.name);
    Frames f(g, 1);
    f.frame(FramePass::Look::everything);
    // Rows 0 and 1 are shown whatever the scale.
    f.change_row(0);
    f.change_row(1);
    std::uint32_t drawn = 1;
    const FramePass::Drawing on_row{
        [](void* row, std::uint32_t y) { return y == *static_cast<std::uint32_t*>(row); }, &drawn};
    const FramePass::Result held = f.frame(FramePass::Look::changed, on_row);
    EXPECT_TRUE(held.changed);
    EXPECT_FALSE(f.shows_the_page());
    const FramePass::Result next = f.frame(FramePass::Look::changed, on_row);
    EXPECT_TRUE(next.changed);
    EXPECT_TRUE(f.shows_the_page());
  }
}

}  // namespace
