// One frame of an emulated screen on a display: the rows of the shown page
// that differ from what was presented last, taken and converted one at a
// time, while the row is in the processor's cache. What was presented is
// kept as a copy of the page's rows; where the picture's rows are no larger
// than the page's (the page at most as large as the display, its pixels at
// least as wide as the device's), as a copy of the picture's rows instead:
// each row is converted and compared converted, which reads less than
// comparing the page's row and writes less than copying it, and a change
// the display cannot show is not presented at all.
// A row that the program is drawing on while the frame compares it (one
// that drawing records meanwhile) may hold a passing value, which a program
// that draws each pixel several times over leaves there for a moment: it is
// taken at the next frame instead, once. Where two frames take turns (a
// page flip), the rows written into the other frame last time are written
// again, since the frame written now is the one shown two frames ago.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/convert.h"
#include "display/page_copy.h"
#include "platform/pixel_format.h"

namespace fbrt::present {

// The source rows each of the last two frames changed.
class DamageRing {
 public:
  void reset(std::uint32_t rows);
  // The rows of the frame being written, and of the frame before it.
  std::vector<std::uint8_t>& now() { return now_; }
  const std::vector<std::uint8_t>& before() const { return before_; }
  // The frame is written: it becomes the one before the next.
  void turn();

 private:
  std::vector<std::uint8_t> now_, before_;
};

class FramePass {
 public:
  // The page's size and pixels, and the display's; `frames` frames take
  // turns. Throws std::bad_alloc when the memory cannot be had.
  void reset(std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel,
             const PixelFormat& device, std::uint32_t display_w, std::uint32_t display_h,
             unsigned frames);
  void release();
  bool ready() const { return conv_.has_value(); }

  void set_palette(const Palette& p) { conv_->set_palette(p); }
  const Converter& converter() const { return *conv_; }

  // How much a frame looks at: the rows that differ from the copy, or all
  // of them converted again (a new palette, a display that may hold
  // anything).
  enum class Look { changed, everything };
  struct Result {
    bool changed = false;  // a row differed from what was presented
    bool wrote = false;    // display rows were written: [top, bottom)
    bool complete = true;  // false when `halt` cut the frame short
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
  };
  // Whether source row `row` was drawn on since the frame began.
  struct Drawing {
    bool (*on)(void* ctx, std::uint32_t row) = nullptr;
    void* ctx = nullptr;
  };
  // Writes the frame of `page` into `frame` (display rows `line` bytes
  // apart).
  Result run(const std::uint8_t* page, Look how, Drawing drawing, std::uint8_t* frame,
             std::uint32_t line, const std::atomic<int>& halt);

 private:
  static bool want(void* ctx, std::uint32_t row);
  // Whether a row that differs is held back a frame (held_).
  bool hold(std::uint32_t row);
  Result by_picture(const std::uint8_t* page, std::uint8_t* frame, std::uint32_t line,
                    const std::atomic<int>& halt);

  std::optional<Converter> conv_;
  // The page's rows, or with by_picture_ the picture's, as presented; with
  // by_picture_ each frame converts every row into `next_`, which then
  // takes the copy's place.
  bool by_picture_ = false;
  PageCopy copy_;
  PageCopy next_;
  DamageRing ring_;
  std::vector<std::uint8_t> held_;  // rows held back a frame, last frame
  unsigned frames_ = 1;
  // The frame being written.
  const std::uint8_t* page_ = nullptr;
  Drawing drawing_;
  bool everything_ = false;
  bool changed_ = false;
};

}  // namespace fbrt::present
