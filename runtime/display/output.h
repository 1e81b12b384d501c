// The display an emulated screen is presented on, in the device's own
// format and size: the memory of an fbdev device at the geometry it runs at
// (the DRM core's fbdev emulation, a virtual framebuffer playing one), or
// dumb buffers on a DRM/KMS device's CRTC.
#pragma once

#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "display/convert.h"
#include "platform/framebuffer.h"

namespace fbrt::display {

class Output {
 public:
  virtual ~Output() = default;
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t line_bytes() const { return line_bytes_; }
  const PixelFormat& format() const { return format_; }

  // The descriptor the device requests go to.
  virtual int handle() const = 0;

  // How many frames take turns: 1 where what is written shows as it lands,
  // 2 where a written frame is shown by a page flip.
  virtual unsigned frames() const = 0;

  // Waits until the frame to write next is no longer on screen (a page flip
  // still pending). Returns at once with one frame.
  virtual void settle() = 0;

  // The memory of the frame to write next: height() rows of line_bytes().
  virtual std::uint8_t* frame() = 0;

  // Shows the frame just written, of which display rows [top, bottom)
  // changed (drivers that copy a shadow buffer are told which).
  virtual void show(std::uint32_t top, std::uint32_t bottom) = 0;

  // Waits for the display's next vertical blank. False when the request
  // failed; a device without a real one may also return at once with true.
  virtual bool wait_vblank() = 0;

  // Takes the display for the library's frames, and gives it back as it was
  // found. Both are async-signal-safe: the console switch, stop and
  // fatal-signal paths call them.
  virtual bool take() = 0;
  virtual void give_back() = 0;

  // Async-signal-safe, for the fatal-signal path: whatever is still written
  // into the frames from now on lands in memory no display shows.
  virtual void detach() = 0;

  // FBIOBLANK's meaning: 0 shows the picture, anything else blanks it.
  virtual int blank(int how) = 0;

 protected:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t line_bytes_ = 0;
  PixelFormat format_;
};

// The fbdev device (or virtual framebuffer) `where` at the geometry `var`
// and `fix` it runs at, on its own handle. Null, with the reason in `why`,
// when its pixels cannot be presented on (a palette visual, an odd depth)
// or it cannot be mapped.
std::unique_ptr<Output> fbdev_output(const fbdev::Location& where, const fb_var_screeninfo& var,
                                     const fb_fix_screeninfo& fix, char* why,
                                     std::size_t why_bytes);

// Whether the library can present on a device of that geometry.
bool presentable(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);

}  // namespace fbrt::display
