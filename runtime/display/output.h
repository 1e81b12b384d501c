// The display device, whatever kind it is: an fbdev device driven by the
// kernel, a virtual framebuffer file served in-process like one, or a
// DRM/KMS card. open_output() is the one place that looks at the kind; the
// rest of the library asks the Output.
//
// A device serves two ways of showing the application's screen. On the
// direct path it grants a mode exactly and the application draws into the
// device's own memory. Otherwise the screen is emulated and the presenter
// writes the device's frames: the memory of an fbdev device at the
// geometry it runs at (the DRM core's fbdev emulation, a virtual
// framebuffer playing one), or dumb buffers on a DRM card's CRTC.
#pragma once

#include <fbrt/memory.h>
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/pixel_format.h"

namespace fbrt::display {

// A screen of the device's own memory, mapped into the application window:
// its address (0 when the mapping failed), the bytes behind it and the
// distance from one row to the next.
// `ordinary` memory (a file's, or memory of the library's own) reads as
// cheaply as it is written, unlike a device's video memory, which is often
// mapped uncached.
struct Mapped {
  Addr fb = 0;
  std::size_t bytes = 0;
  std::uint32_t line_bytes = 0;
  bool ordinary = false;
};

// The geometry a device runs at: what the application's start-up screen is.
struct Geometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t line_bytes = 0;
};

// The leading eight fields of fb_var_screeninfo, which a page flip hands
// to the device in front of the rest of what it reported last.
struct PanRecord {
  std::uint32_t xres = 0, yres = 0, xres_virtual = 0, yres_virtual = 0;
  std::uint32_t xoffset = 0, yoffset = 0, bits_per_pixel = 0, grayscale = 0;
};

// A mode set on the device directly, and what went wrong on the way: each
// failure has its message, which the mode switch writes.
struct DirectMode {
  Mapped screen;
  bool set_failed = false;  // the geometry request was refused
  bool fix_failed = false;  // the fixed information could not be read
};

// How many bytes drawing needs behind the pixels of a screen of that
// geometry (a depth's widest store decides): for the start-up mapping.
using DrawableBytes = std::uint64_t (*)(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t bits);

class Output {
 public:
  virtual ~Output() = default;
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // ---- The device and the direct path.

  // The descriptor of the library's handle on the device (the screen
  // record's fbfd after start-up and every mode switch).
  virtual int handle() const = 0;

  // The geometry found when the device was opened.
  virtual Geometry boot() const = 0;

  // Start-up: the device's own screen at boot(), mapped through `place`.
  // False when the device has none to give (a DRM card: its start-up screen
  // is emulated); `why` then says nothing. On an fbdev device whose memory
  // cannot be mapped, `why` says what was found.
  virtual bool map_boot(fbdev::Place place, DrawableBytes drawable, Mapped& screen, char* why,
                        std::size_t why_bytes) {
    (void)place, (void)drawable, (void)screen, (void)why, (void)why_bytes;
    return false;
  }

  // Whether the device grants `pages` pages of width x height at `bits`
  // exactly (size, pages it can pan to, the library's pixel format, rows of
  // exactly width x bytes per pixel), asked so that nothing changes.
  virtual bool grants(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                      std::uint32_t pages) {
    (void)width, (void)height, (void)bits, (void)pages;
    return false;
  }

  // Sets that mode for real and checks it again (the line length is known
  // only now). False, with the device at its boot() geometry again, when it
  // turns out otherwise.
  virtual bool set_exact(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                         std::uint32_t pages) {
    (void)width, (void)height, (void)bits, (void)pages;
    return false;
  }

  // Where the device grants nothing and no emulated screen can be shown on
  // it: the geometry asked for last is set as the device takes it. Then, or
  // after set_exact(), maps two pages of what it runs at through `place`.
  virtual void set_anyway(DirectMode& mode) { mode.set_failed = true; }
  virtual void map_mode(fbdev::Place place, DirectMode& mode) {
    (void)place;
    mode.fix_failed = true;
  }

  // The device requests of the direct path, on the descriptor `fd` the
  // application's record names: what the ioctl returns (0, or -1 with
  // errno set).
  virtual int pan(int fd, const PanRecord& record);
  virtual int put_cmap(int fd, const fb_cmap& cmap);
  virtual int wait_vsync(int fd);
  virtual int blank(int fd, int how);

  // Async-signal-safe: the device at its boot() geometry again, with
  // `only_when_changed` only where something changed it.
  virtual void restore_boot(bool only_when_changed) { (void)only_when_changed; }

  // ---- Frames for the presenter of an emulated screen.

  // Whether an emulated screen can be shown on the device, and the frames
  // made to show one (false, with the reason in `why`, when they cannot).
  virtual bool can_present() const = 0;
  virtual bool open_frames(char* why, std::size_t why_bytes) = 0;
  virtual void close_frames() {}

  // The frames' size and pixels.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t line_bytes() const { return line_bytes_; }
  const PixelFormat& format() const { return format_; }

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

  // ---- The last picture, which a virtual framebuffer keeps beside its file
  // (PATH.last) when the display goes back to the console, for fbshot and
  // fbview to show after the program; a device keeps none.
  virtual bool keeps_pictures() const { return false; }
  // Keeps the picture the device shows now; false with the reason in `why`.
  virtual bool keep_last_picture(std::string& why) {
    why.clear();
    return false;
  }
  // A graphics mode is shown again: the kept picture is no longer the last.
  virtual void forget_last_picture() {}

  // Tells whoever watches the device from another process whether it shows
  // a program's picture now or the console's. Async-signal-safe.
  virtual void say_picture(bool shown) { (void)shown; }

 protected:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t line_bytes_ = 0;
  PixelFormat format_;
};

// The device at `where`, opened: an fbdev device (or virtual framebuffer)
// or a DRM card. Null, with the reason in `why`, when it cannot be used.
std::unique_ptr<Output> open_output(const fbdev::Location& where, char* why, std::size_t why_bytes);

// The two kinds.
std::unique_ptr<Output> open_fbdev(const fbdev::Location& where, char* why, std::size_t why_bytes);
std::unique_ptr<Output> open_drm(const fbdev::Location& where, char* why, std::size_t why_bytes);

}  // namespace fbrt::display
